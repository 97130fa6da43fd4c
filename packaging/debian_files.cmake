# Run by CPack on the staged install, before it makes the package: the programs stripped, the
# man pages compressed and the changelog added, as Debian keeps them.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# Symbols and the compiler's notes out, as Debian's own packaging strips them.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
foreach(file IN LISTS files)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${file}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endforeach()

# gzip -n leaves out the file's name and time: the same files give the same bytes.
file(GLOB pages "${root}/${CPACK_PULSEWELL_MAN_DIR}/man*/*")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(changelog "${root}/${CPACK_PULSEWELL_DOC_DIR}/changelog")
file(COPY_FILE "${CPACK_PULSEWELL_CHANGELOG}" "${changelog}")
execute_process(COMMAND gzip -9nf "${changelog}" COMMAND_ERROR_IS_FATAL ANY)
