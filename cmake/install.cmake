# cmake --install: the program and its web process extension, its desktop
# entry (the handler of "veltrix-desktop" links), its AppStream metadata and
# its icons in the hicolor theme.
include(GNUInstallDirs)

if(TARGET veltrix-desktop)
  install(TARGETS veltrix-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS shell-frame-guard LIBRARY DESTINATION ${VELTRIX_WEB_EXTENSIONS_INSTALL_DIR})
endif()

# The entry names the program where it is installed: the prefix is the one
# of the install step (`cmake --install build --prefix ...` included), in the
# Exec key's own quoting. It is made in a folder of that prefix's own, so that
# installs to two prefixes at once do not share it; file(INSTALL) puts it
# under DESTDIR.
install(CODE "
  include(\"${PROJECT_SOURCE_DIR}/cmake/desktop_exec.cmake\")
  veltrix_desktop_exec_argument(VELTRIX_INSTALLED_PROGRAM
    \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/veltrix-desktop\")
  string(MD5 _veltrix_prefix_tag \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(_veltrix_entry \"${CMAKE_BINARY_DIR}/install/\${_veltrix_prefix_tag}/veltrix-desktop.desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/config/desktop/veltrix-desktop.desktop.in\" \"\${_veltrix_entry}\" @ONLY)
  file(INSTALL \"\${_veltrix_entry}\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")

# The bundle's PNG icons by their pixel size.
foreach(pair "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET pair 0 file)
  list(GET pair 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/config/icons/${file}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME veltrix-desktop.png)
endforeach()

# The AppStream metadata, for software centres; its home page is the service's.
configure_file(${PROJECT_SOURCE_DIR}/config/desktop/org.veltrix.desktop.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/install/org.veltrix.desktop.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/org.veltrix.desktop.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
