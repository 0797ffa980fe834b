# cmake --install: the program and its web process extension, its desktop
# entry (the handler of "veltrix-desktop" links) and its icons in the hicolor
# theme.
include(GNUInstallDirs)

if(TARGET veltrix-desktop)
  install(TARGETS veltrix-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS shell-frame-guard LIBRARY DESTINATION ${VELTRIX_WEB_EXTENSIONS_INSTALL_DIR})
endif()

# The entry names the program where it is installed: the prefix is the one
# of the install step (`cmake --install build --prefix ...` included).
install(CODE "
  set(VELTRIX_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/veltrix-desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/config/desktop/veltrix-desktop.desktop.in\"
    \"${CMAKE_BINARY_DIR}/install/veltrix-desktop.desktop\" @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/install/veltrix-desktop.desktop\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")

# The bundle's PNG icons by their pixel size.
foreach(pair "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET pair 0 file)
  list(GET pair 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/config/icons/${file}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME veltrix-desktop.png)
endforeach()
