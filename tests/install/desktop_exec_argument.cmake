# cmake -DSOURCE_DIR=... -P desktop_exec_argument.cmake
# A program's path as the desktop entry's Exec writes it: plain unless a
# reserved character needs the quotes, and every escape the readers undo.
include(${SOURCE_DIR}/cmake/desktop_exec.cmake)

set(failures "")
function(expect path written)
  veltrix_desktop_exec_argument(got "${path}")
  if(NOT got STREQUAL written)
    set(failures "${failures}\n  [${path}] gave [${got}], expected [${written}]" PARENT_SCOPE)
  endif()
endfunction()

expect("/usr/bin/veltrix-desktop" "/usr/bin/veltrix-desktop")
expect("/opt/v-1.2_x+y,z@h:w=!{}/bin/veltrix-desktop" "/opt/v-1.2_x+y,z@h:w=!{}/bin/veltrix-desktop")
expect("/home/用户/.local/bin/veltrix-desktop" "/home/用户/.local/bin/veltrix-desktop")
expect("/opt/100%/veltrix-desktop" "/opt/100%%/veltrix-desktop")
expect("/home/a b/veltrix-desktop" "\"/home/a b/veltrix-desktop\"")
expect("/opt/it's/veltrix-desktop" "\"/opt/it's/veltrix-desktop\"")
expect("/opt/~a/b>c<d|e&f*g?h#i(j)k/veltrix-desktop" "\"/opt/~a/b>c<d|e&f*g?h#i(j)k/veltrix-desktop\"")
expect("/opt/a;b/veltrix-desktop" "\"/opt/a;b/veltrix-desktop\"")
# ", `, $ and \ take a backslash inside the quotes; the value's own escaping
# then doubles every backslash.
expect("/opt/say \"hi\"/veltrix-desktop" "\"/opt/say \\\\\"hi\\\\\"/veltrix-desktop\"")
expect("/opt/`x`/veltrix-desktop" "\"/opt/\\\\`x\\\\`/veltrix-desktop\"")
expect("/opt/$HOME/veltrix-desktop" "\"/opt/\\\\$HOME/veltrix-desktop\"")
expect("/opt/a\\b/veltrix-desktop" "\"/opt/a\\\\\\\\b/veltrix-desktop\"")
expect("/opt/a\tb\nc/veltrix-desktop" "\"/opt/a\\tb\\nc/veltrix-desktop\"")
expect("/opt/50% $/veltrix-desktop" "\"/opt/50%% \\\\$/veltrix-desktop\"")

if(failures)
  message(FATAL_ERROR "Exec arguments:${failures}")
endif()
