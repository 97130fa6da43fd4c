# What an install carries besides the programs (the README, the examples, the copyright file,
# the man pages), and the Debian package made of that install by CPack (scripts/package).

set(PULSEWELL_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pulsewell)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${PULSEWELL_DOC_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${PULSEWELL_DOC_INSTALL_DIR}/examples)

# pw_install_man_page(SOURCE): a man page in man1, with the version and the release date. Its
# @PULSEWELL_DOC_DIR@ names the installed README's folder, which only the install knows (a
# --prefix given then, /usr in the package), so that part is filled in as it installs.
function(pw_install_man_page source)
  get_filename_component(page ${source} NAME_WLE)
  set(PULSEWELL_DOC_DIR "@PULSEWELL_DOC_DIR@")
  set(versioned ${CMAKE_CURRENT_BINARY_DIR}/${page}.in)
  configure_file(${source} ${versioned} @ONLY)
  # Written in a folder of the destination's own, so that installs to two places at once do
  # not share a file.
  install(CODE "
    set(PULSEWELL_DOC_DIR \"\${CMAKE_INSTALL_PREFIX}/${PULSEWELL_DOC_INSTALL_DIR}\")
    string(MD5 destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(folder \"${CMAKE_CURRENT_BINARY_DIR}/installed-man-\${destination}\")
    configure_file(\"${versioned}\" \"\${folder}/${page}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\"
         TYPE FILE FILES \"\${folder}/${page}\")
    file(REMOVE_RECURSE \"\${folder}\")")
endfunction()

# The package's texts come from the metainfo, so that the package manager and the software
# centre describe the program alike: summary, description, homepage, developer and contact.
file(READ ${PROJECT_SOURCE_DIR}/app/desktop/io.github.pulsewell.metainfo.xml.in metainfo)
function(pw_metainfo_text out pattern)
  if(NOT metainfo MATCHES "${pattern}")
    message(FATAL_ERROR "the metainfo has no match for ${pattern}")
  endif()
  string(REGEX REPLACE "[ \t\n]+" " " text "${CMAKE_MATCH_1}")
  string(STRIP "${text}" text)
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&amp;" "&" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
pw_metainfo_text(summary "<summary>([^<]*)</summary>")
pw_metainfo_text(homepage "<url type=\"homepage\">([^<]*)</url>")
pw_metainfo_text(developer "<developer_name>([^<]*)</developer_name>")
pw_metainfo_text(contact "<update_contact>([^<]*)</update_contact>")
pw_metainfo_text(description "<description>(.*)</description>")

# The description's paragraphs, each wrapped to 72 columns, an empty line between them (CPack
# indents the lines and turns the empty ones into Debian's " .").
string(REPLACE ";" "<semicolon>" description "${description}")
string(REGEX MATCHALL "<p>[^<]*</p>" paragraphs "${description}")
set(long_description "")
foreach(paragraph IN LISTS paragraphs)
  string(REGEX REPLACE "</?p>" "" paragraph "${paragraph}")
  string(STRIP "${paragraph}" paragraph)
  string(REPLACE " " ";" words "${paragraph}")
  set(line "")
  if(long_description)
    string(APPEND long_description "\n\n")
  endif()
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line AND length GREATER 72)
      string(APPEND long_description "${line}\n")
      set(line "${word}")
    elseif(line)
      string(APPEND line " ${word}")
    else()
      set(line "${word}")
    endif()
  endforeach()
  string(APPEND long_description "${line}")
endforeach()
string(REPLACE "<semicolon>" ";" long_description "${long_description}")

# The changelog's date, as Debian writes it: "Tue, 22 Dec 2026 00:00:00 +0000".
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" date_parts
       "${PULSEWELL_RELEASE_DATE}")
if(NOT date_parts)
  message(FATAL_ERROR "PULSEWELL_RELEASE_DATE is not YYYY-MM-DD: ${PULSEWELL_RELEASE_DATE}")
endif()
set(day_text ${CMAKE_MATCH_3})
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(day_of_week_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR month_index "${month} - 1")
list(GET day_of_week_offsets ${month_index} offset)
set(shifted_year ${year})
if(month LESS 3)
  math(EXPR shifted_year "${year} - 1")
endif()
math(EXPR weekday "(${shifted_year} + ${shifted_year} / 4 - ${shifted_year} / 100 + \
${shifted_year} / 400 + ${offset} + ${day}) % 7")
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekday_names ${weekday} weekday_name)
list(GET month_names ${month_index} month_name)
set(PULSEWELL_RELEASE_DATE_RFC2822
    "${weekday_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000")
set(PULSEWELL_MAINTAINER "${developer} <${contact}>")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
               ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pulsewell)
set(CPACK_PACKAGE_VENDOR "${developer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
set(CPACK_PACKAGE_DESCRIPTION "${long_description}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${homepage}")
# The install's prefix is /usr and its files are staged under DESTDIR, so that what an
# install fills in from its prefix (the man pages' README path) names where the package puts it.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
# Every file is in the default component; naming it keeps the list of a real install's files
# (install_manifest.txt) as it was, and writes install_manifest_Unspecified.txt instead.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PULSEWELL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the programs (dpkg-shlibdeps); the fonts the window draws its texts
# in are named, as no binary links them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-dejavu-extra, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Strips the programs, compresses the man pages and adds the changelog, as Debian keeps them.
set(CPACK_PULSEWELL_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
set(CPACK_PULSEWELL_DOC_DIR ${PULSEWELL_DOC_INSTALL_DIR})
set(CPACK_PULSEWELL_MAN_DIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian_files.cmake)
include(CPack)
