# Helpers shared by the layers' CMake files.

# pw_add_layer(NAME SOURCES files... LIBS libs...): a static library of the sources, linked
# publicly with LIBS; the tree's root is its include path.
function(pw_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# pw_add_tests(LIBS...): one GoogleTest executable per *_test.cpp in the calling folder,
# named after the file, linked with LIBS and registered with CTest. They draw at scale 1
# unless a test asks for another.
function(pw_add_tests)
  if(NOT PULSEWELL_TESTS)
    return()
  endif()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_link_libraries(${stem} PRIVATE ${ARGN} pw_test_support GTest::gtest GTest::gtest_main GTest::gmock)
    set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # A list value loses all but its first element on its way through test discovery: give
    # each variable a property of its own. XDG_CONFIG_HOME names a folder that is not there,
    # so no user's preset files reach a test.
    gtest_discover_tests(${stem} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      PROPERTIES ENVIRONMENT_MODIFICATION "PULSEWELL_SCALE=set:1"
                 ENVIRONMENT "PULSEWELL_BIN_DIR=${PULSEWELL_BIN_DIR};SDL_VIDEODRIVER=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/no-user-config")
  endforeach()
endfunction()

# pw_add_fuzzer(NAME SOURCE LIBS...): a libFuzzer target, built only in the fuzz preset.
# scripts/test runs every fuzz_* executable for a few seconds.
function(pw_add_fuzzer name src)
  if(NOT PULSEWELL_FUZZ)
    return()
  endif()
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# pw_add_globbed_layer(NAME LIBS...): a layer library of every .cpp in the calling folder.
function(pw_add_globbed_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  pw_add_layer(${name} SOURCES ${sources} LIBS ${ARGN})
endfunction()

# pw_install_link(NAME): installs bin/NAME as a link to the program NAME in the programs'
# folder, and records it in install_manifest.txt so that an uninstall removes it as well.
function(pw_install_link name)
  set(link "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}")
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK ../${PULSEWELL_INSTALL_DIR}/${name} \"${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${link}\")")
endfunction()
