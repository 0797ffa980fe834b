# cmake -DBUILD_DIR=... -DWORK=... -DBINDIR=... -DDATADIR=... -P links_opened.cmake
# A "veltrix-desktop" link opened by the desktop's two openers reaches the
# installed program: xdg-open in its generic mode (no desktop it recognises,
# as on openbox or i3) and gio open, each reading the installed entry, after
# the README's `xdg-mime default`. A stand-in in the program's place records
# its arguments. xdg-open opens links only where a display is set (the test
# session's); the stand-in never uses it.
file(REMOVE_RECURSE ${WORK})
set(link "veltrix-desktop://auth/callback?code=a%20b&state=1#access_token=x")

foreach(name XDG_CURRENT_DESKTOP DE KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID MATE_DESKTOP_SESSION_ID
    DESKTOP_SESSION LXQT_SESSION_CONFIG)
  unset(ENV{${name}})
endforeach()
# Nothing else takes the link when the entry fails.
set(ENV{BROWSER} false)
# xdg-open says which desktop it chose.
set(ENV{XDG_UTILS_DEBUG_LEVEL} 2)

# use_prefix PREFIX: the openers read the entry installed under PREFIX and
# the handler chosen for it, and nothing of this machine's.
function(use_prefix prefix)
  set(ENV{XDG_DATA_DIRS} ${prefix}/${DATADIR})
  set(ENV{XDG_DATA_HOME} ${prefix}/data-home)
  set(ENV{XDG_CONFIG_HOME} ${prefix}/config)
  set(ENV{XDG_CONFIG_DIRS} ${prefix}/config-dirs)
endfunction()

# open PREFIX OPENER...: opens the link with OPENER through the entry
# installed under PREFIX; fails unless the program got the link as its one
# argument.
function(open prefix)
  use_prefix(${prefix})
  set(record ${WORK}/args)
  file(REMOVE ${record})
  set(ENV{VELTRIX_LINK_RECORD} ${record})
  execute_process(COMMAND ${ARGN} ${link} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}) with the entry of ${prefix}:\n${output}")
  endif()
  if(ARGV1 STREQUAL "xdg-open" AND NOT output MATCHES "Selected DE generic")
    message(FATAL_ERROR "xdg-open did not take its generic mode:\n${output}")
  endif()
  # gio open returns once the program is started, xdg-open once it ended.
  string(TIMESTAMP start "%s")
  while(NOT EXISTS ${record})
    string(TIMESTAMP now "%s")
    math(EXPR waited "${now} - ${start}")
    if(waited GREATER 10)
      message(FATAL_ERROR "${ARGN}: the program did not start within 10 s\n${output}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
  endwhile()
  file(READ ${record} args)
  if(NOT args STREQUAL "${link}\n")
    message(FATAL_ERROR "${ARGN}: the program got the arguments\n${args}instead of the link ${link}")
  endif()
endfunction()

# install_with_stand_in PREFIX: installs the build under PREFIX, puts the
# stand-in in the program's place and makes the entry the handler of the links.
function(install_with_stand_in prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} failed: ${result}")
  endif()
  set(program ${prefix}/${BINDIR}/veltrix-desktop)
  file(REMOVE ${program})
  file(WRITE ${program}
    "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VELTRIX_LINK_RECORD.part\" && mv \"$VELTRIX_LINK_RECORD.part\" \"$VELTRIX_LINK_RECORD\"\n")
  file(CHMOD ${program} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  use_prefix(${prefix})
  execute_process(COMMAND xdg-mime default veltrix-desktop.desktop x-scheme-handler/veltrix-desktop
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "xdg-mime default failed (${result}):\n${output}")
  endif()
endfunction()

set(plain ${WORK}/prefix)
install_with_stand_in(${plain})
open(${plain} xdg-open)
open(${plain} gio open)

# A prefix that the entry quotes: gio reads the quotes (xdg-open's generic
# mode takes the first word of Exec as the program, and cannot).
set(quoted "${WORK}/a prefix $HOME")
install_with_stand_in(${quoted})
open(${quoted} gio open)
execute_process(COMMAND desktop-file-validate ${quoted}/${DATADIR}/applications/veltrix-desktop.desktop
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate of the quoted entry:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
