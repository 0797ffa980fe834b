# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK=... -DBINDIR=... -DDATADIR=... -DEXTENSIONS=...
#       -DNINJA=... -P packaged.cmake
# What a packager does:
# - installs the build with a DESTDIR and the prefix /usr: every file lands
#   once under DESTDIR, where the prefix says, the desktop entry starts
#   the program where it will be installed, and the entry and the AppStream
#   metadata pass the distribution's checks;
# - configures a tree with BUILD_TESTING=OFF while GoogleTest and Google
#   Benchmark may not be used: it builds the program, its web process
#   extension and its pages, and no test, benchmark or demo service.
file(REMOVE_RECURSE ${WORK})
set(destdir ${WORK}/destdir)

set(ENV{DESTDIR} ${destdir})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE result OUTPUT_QUIET)
unset(ENV{DESTDIR})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install with DESTDIR failed: ${result}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${destdir} ${destdir}/*)
list(SORT installed)
set(expected
  usr/${BINDIR}/veltrix-desktop
  usr/${EXTENSIONS}/libshell-frame-guard.so
  usr/${DATADIR}/applications/veltrix-desktop.desktop
  usr/${DATADIR}/icons/hicolor/128x128/apps/veltrix-desktop.png
  usr/${DATADIR}/icons/hicolor/256x256/apps/veltrix-desktop.png
  usr/${DATADIR}/icons/hicolor/32x32/apps/veltrix-desktop.png
  usr/${DATADIR}/metainfo/org.veltrix.desktop.metainfo.xml)
list(SORT expected)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_lines "${installed}")
  string(REPLACE ";" "\n  " expected_lines "${expected}")
  message(FATAL_ERROR "installed under DESTDIR:\n  ${installed_lines}\nexpected:\n  ${expected_lines}")
endif()
file(STRINGS ${destdir}/usr/${DATADIR}/applications/veltrix-desktop.desktop exec REGEX "^Exec=")
list(GET exec 0 exec)  # the entry's own; its actions' come after it
if(NOT exec STREQUAL "Exec=/usr/${BINDIR}/veltrix-desktop %u")
  message(FATAL_ERROR "the desktop entry starts ${exec}")
endif()
# The entry and the AppStream metadata as the distribution's tools read them;
# the tree's check also finds the entry that the metadata launches.
foreach(check
    "desktop-file-validate;${destdir}/usr/${DATADIR}/applications/veltrix-desktop.desktop"
    "appstreamcli;validate-tree;--no-net;--pedantic;${destdir}/usr")
  execute_process(COMMAND ${check} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR output MATCHES "(^|\n) *[EW]: |error:|warning:")
    message(FATAL_ERROR "${check}:\n${output}")
  endif()
endforeach()

set(tree ${WORK}/no-tests)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tree} -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA}
    -DBUILD_TESTING=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring with BUILD_TESTING=OFF failed:\n${output}")
endif()
execute_process(COMMAND ${NINJA} -C ${tree} -t targets all
  RESULT_VARIABLE result OUTPUT_VARIABLE targets ERROR_VARIABLE targets)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "no build graph: ${targets}")
endif()
foreach(wanted "src/veltrix-desktop:" "libshell-frame-guard.so:" "veltrix_pages:")
  string(FIND "${targets}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "BUILD_TESTING=OFF does not build ${wanted}")
  endif()
endforeach()
foreach(unwanted "platform_tests" "e2e_tests" "fuzz_replay_" "bench_" "veltrix-demo-service")
  string(FIND "${targets}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "BUILD_TESTING=OFF still builds ${unwanted}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
