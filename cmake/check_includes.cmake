# The layers' include rules, over every source and header of base/, platform/, presets/,
# audio/, player/, app/ and tools/ below ROOT:
#   - an include of ours points down or sideways only, in the order base, platform/system,
#     platform/message, platform/wave, platform/ui, platform/host, presets, audio, player, app,
#     tools (so base/ includes nothing of ours but base/);
#   - above platform/, only app/ includes platform/host/, and of it only desktop.h;
#   - base/, presets/, audio/, player/ and app/ include no header of the host: SDL, fontconfig,
#     X11, systemd, PulseAudio, ALSA, nor any header POSIX or Linux adds to ISO C (kPosixHeaders).
# Run as `cmake -DROOT=<tree> -P check_includes.cmake`; it names each breach and fails.
cmake_minimum_required(VERSION 3.25)

# The headers POSIX (and glibc's Linux interfaces) add to ISO C, as regular expressions.
set(kPosixHeaders
  "aio\\.h" "arpa/.*" "cpio\\.h" "dirent\\.h" "dlfcn\\.h" "fcntl\\.h" "fmtmsg\\.h"
  "fnmatch\\.h" "ftw\\.h" "glob\\.h" "grp\\.h" "iconv\\.h" "langinfo\\.h" "libgen\\.h"
  "monetary\\.h" "mqueue\\.h" "ndbm\\.h" "net/.*" "netdb\\.h" "netinet/.*" "nl_types\\.h"
  "poll\\.h" "pthread\\.h" "pwd\\.h" "regex\\.h" "sched\\.h" "search\\.h" "semaphore\\.h"
  "spawn\\.h" "strings\\.h" "stropts\\.h" "sys/.*" "syslog\\.h" "tar\\.h" "termios\\.h"
  "trace\\.h" "ulimit\\.h" "unistd\\.h" "utime\\.h" "utmpx\\.h" "wordexp\\.h"
  "linux/.*" "asm/.*" "bits/.*" "alloca\\.h" "byteswap\\.h" "endian\\.h" "err\\.h"
  "execinfo\\.h" "features\\.h" "getopt\\.h" "ifaddrs\\.h" "malloc\\.h" "mntent\\.h"
  "paths\\.h" "pty\\.h")
set(kHostLibraryHeaders "SDL.*" "fontconfig/.*" "X11/.*" "systemd/.*" "pulse/.*" "alsa/.*")
set(kLayers base platform/system platform/message platform/wave platform/ui platform/host presets
  audio player app tools)
set(kHostFree base presets audio player app)

if(NOT ROOT)
  message(FATAL_ERROR "check_includes.cmake: ROOT is not set")
endif()

# The layer `path` (relative to ROOT) lies in, or "" when it is none of ours.
function(layer_of path out)
  set(found "")
  foreach(layer IN LISTS kLayers)
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if(start STREQUAL "${layer}/")
      set(found ${layer})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

string(JOIN "|" posix ${kPosixHeaders})
string(JOIN "|" hostLibraries ${kHostLibraryHeaders})
set(breaches "")
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT}
  ${ROOT}/base/* ${ROOT}/platform/* ${ROOT}/presets/* ${ROOT}/audio/* ${ROOT}/player/*
  ${ROOT}/app/* ${ROOT}/tools/*)
list(FILTER sources INCLUDE REGEX "\\.(h|hpp|c|cc|cpp)$")
list(SORT sources)
foreach(source IN LISTS sources)
  layer_of(${source} own)
  list(FIND kLayers ${own} ownRank)
  file(STRINGS ${ROOT}/${source} directives REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(directive IN LISTS directives)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" name
      "${directive}")
    layer_of(${name} theirs)
    set(reason "")
    if(theirs)
      list(FIND kLayers ${theirs} theirRank)
      if(own STREQUAL "base" AND NOT theirs STREQUAL "base")
        set(reason "base/ includes nothing of ours but base/")
      elseif(theirRank GREATER ownRank)
        set(reason "an include points down the layers only (${own}/ is below ${theirs}/)")
      elseif(theirs STREQUAL "platform/host" AND NOT own STREQUAL "platform/host" AND
             NOT (own STREQUAL "app" AND name STREQUAL "platform/host/desktop.h"))
        set(reason "above platform/, only app/ includes platform/host/, and only desktop.h")
      endif()
    elseif(own IN_LIST kHostFree)
      if(name MATCHES "^(${hostLibraries})$")
        set(reason "${own}/ includes no SDL or other host library header")
      elseif(name MATCHES "^(${posix})$")
        set(reason "${own}/ includes no POSIX header")
      endif()
    endif()
    if(reason)
      string(STRIP "${directive}" directive)
      list(APPEND breaches "${source}: ${directive}: ${reason}")
    endif()
  endforeach()
endforeach()

if(breaches)
  list(LENGTH breaches count)
  list(JOIN breaches "\n  " listed)
  message(FATAL_ERROR "${count} include(s) break the layers' rules:\n  ${listed}")
endif()
