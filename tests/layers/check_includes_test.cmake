# cmake/check_includes.cmake against one-file trees: each case is a file, an include in it,
# and whether the rules refuse it. Run as `cmake -DCHECK=<script> -DWORK=<folder> -P ...`.
cmake_minimum_required(VERSION 3.25)

set(cases
  "refused|app/main_window.cpp|#include \"platform/host/host.h\""
  "refused|app/main_window.cpp|#include \"platform/host/testing/host_driver.h\""
  "allowed|app/main_window.cpp|#include \"platform/host/desktop.h\""
  "refused|player/sequence_player.cpp|#include \"platform/host/desktop.h\""
  "refused|presets/preset.cpp|#include <unistd.h>"
  "refused|audio/cue_bank.h|  #  include <sys/stat.h>"
  "refused|player/sequence_player.cpp|#include <pthread.h>"
  "refused|app/application.cpp|#include <fcntl.h>"
  "refused|app/application.cpp|#include <dirent.h>"
  "refused|audio/tone_device.cpp|#include <SDL.h>"
  "refused|app/main_window.cpp|#include <SDL2/SDL_ttf.h>"
  "refused|presets/preset_folder.cpp|#include <fontconfig/fontconfig.h>"
  "allowed|presets/preset_folder.cpp|#include <cstdio>"
  "allowed|presets/preset_file.h|#include <toml++/toml.h>"
  "allowed|app/application.cpp|#include <csignal>"
  "refused|base/utf8.cpp|#include \"platform/system/system.h\""
  "refused|base/utf8.cpp|#include \"presets/preset.h\""
  "allowed|base/wav_header.cpp|#include \"base/byte_order.h\""
  "refused|base/utf8.cpp|#include <sys/types.h>"
  "refused|audio/tone_device.cpp|#include \"player/sequence_player.h\""
  "refused|platform/ui/gdi.cpp|#include \"platform/host/host.h\""
  "allowed|platform/host/host.cpp|#include <SDL.h>"
  "allowed|platform/system/thread_linux.cpp|#include <pthread.h>"
  "allowed|tools/render/output_target.cpp|#include <unistd.h>"
  "allowed|tools/render/main.cpp|#include \"player/sequence_player.h\""
  "allowed|app/main_window.cpp|// #include <unistd.h>")

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 expected)
  list(GET fields 1 file)
  list(GET fields 2 line)
  file(REMOVE_RECURSE ${WORK})
  file(WRITE ${WORK}/${file} "// a case\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(verdict allowed)
  else()
    set(verdict refused)
    if(NOT output MATCHES "${file}: ")
      message(NOTICE "${file}: `${line}` refused without naming the file:\n${output}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  if(NOT verdict STREQUAL expected)
    message(NOTICE "${file}: `${line}` ${verdict}, should be ${expected}\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) judged wrongly")
endif()
