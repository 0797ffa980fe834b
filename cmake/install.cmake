# cmake --install: the program, its desktop entry (the handler of
# "veltrix-desktop" links) and its icons in the hicolor theme.
include(GNUInstallDirs)

if(TARGET veltrix-desktop)
  install(TARGETS veltrix-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(VELTRIX_INSTALLED_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}/veltrix-desktop")
configure_file(${PROJECT_SOURCE_DIR}/config/desktop/veltrix-desktop.desktop.in
  ${CMAKE_BINARY_DIR}/veltrix-desktop.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/veltrix-desktop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The bundle's PNG icons by their pixel size.
foreach(pair "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET pair 0 file)
  list(GET pair 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/config/icons/${file}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME veltrix-desktop.png)
endforeach()
