# Helpers shared by the layers' CMake files.

# pw_add_layer(NAME SOURCES files... [PUBLIC libs...] [PRIVATE libs...]): a static library of
# the sources. PUBLIC holds what its headers include, PRIVATE what only its sources use, so a
# host library's include path reaches no layer above the one that wraps it. The tree's root is
# every layer's include path; cmake/check_includes.cmake says which of its folders a layer may
# include (pw_check_layer_includes).
function(pw_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pw_add_layer(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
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
    gtest_discover_tests(${stem} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # XDG_CONFIG_HOME names a folder that is not there: no user's preset files reach a test.
    # XDG_STATE_HOME one that cannot be made: no remembered settings are read or kept.
    pw_set_test_environment(${stem} "PULSEWELL_BIN_DIR=${PULSEWELL_BIN_DIR}"
      "SDL_VIDEODRIVER=offscreen" "PULSEWELL_SCALE=1"
      "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/no-user-config"
      "XDG_STATE_HOME=/dev/null/no-user-state")
  endforeach()
endfunction()

# pw_set_test_environment(TARGET VAR=value...): the environment of every test discovered in
# TARGET (gtest_discover_tests). Discovery hands a property's list on as its first element
# only, so the environment is set by a script CTest runs after the discovery's own.
function(pw_set_test_environment stem)
  list(JOIN ARGN ";" environment)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${stem}_environment.cmake)
  file(WRITE ${script} "foreach(test IN LISTS ${stem}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${environment}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# pw_set_test_lock(TARGET LOCK): every test discovered in TARGET takes the CTest resource
# lock LOCK, as pw_set_test_environment sets the environment.
function(pw_set_test_lock stem lock)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${stem}_lock.cmake)
  file(WRITE ${script} "foreach(test IN LISTS ${stem}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK ${lock})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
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

# pw_add_globbed_layer(NAME [PUBLIC libs...] [PRIVATE libs...]): a layer library of every
# .cpp in the calling folder.
function(pw_add_globbed_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  pw_add_layer(${name} SOURCES ${sources} ${ARGN})
endfunction()

# pw_install_link(NAME): installs bin/NAME as a link to the program NAME in the programs'
# folder, and records it in install_manifest.txt so that an uninstall removes it as well.
# The manifest names the installed place, without DESTDIR, as for every other file.
function(pw_install_link name)
  set(link "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}")
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK ../${PULSEWELL_INSTALL_DIR}/${name} \"\$ENV{DESTDIR}${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${link}\")")
endfunction()

# pw_forbid_link(TARGET LIBRARY): fails the configuration when LIBRARY is among the libraries
# TARGET links, directly or through others. Call it once every library involved is defined.
function(pw_forbid_link target library)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(linked "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND linked ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND linked ${interface})
    endif()
    if(library IN_LIST linked)
      message(FATAL_ERROR "${target} must not link ${library} (it comes in through ${current})")
    endif()
    list(APPEND pending ${linked})
  endwhile()
endfunction()

# pw_check_layer_includes(): a step of every build that runs cmake/check_includes.cmake over
# the layers' sources whenever one changes; a forbidden include fails the build with its file
# and the rule it breaks.
function(pw_check_layer_includes)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS LIST_DIRECTORIES false
    ${PROJECT_SOURCE_DIR}/base/* ${PROJECT_SOURCE_DIR}/platform/* ${PROJECT_SOURCE_DIR}/presets/*
    ${PROJECT_SOURCE_DIR}/audio/* ${PROJECT_SOURCE_DIR}/player/* ${PROJECT_SOURCE_DIR}/app/*
    ${PROJECT_SOURCE_DIR}/tools/*)
  list(FILTER sources INCLUDE REGEX "\\.(h|hpp|c|cc|cpp)$")
  set(script ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake)
  set(stamp ${CMAKE_BINARY_DIR}/layer_includes.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${script}
    COMMENT "Checking the layers' includes" VERBATIM)
  add_custom_target(pw_layer_includes ALL DEPENDS ${stamp})
  add_dependencies(pw_base pw_layer_includes)
endfunction()
