# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=... -DRELATIVE=... -P web_extension_installed.cmake
# Installs the build into a fresh prefix and checks that the web process
# extension is where the installed program looks for it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
get_filename_component(folder ${PREFIX}/${BINDIR}/${RELATIVE} ABSOLUTE)
file(GLOB found ${folder}/*.so)
file(REMOVE_RECURSE ${PREFIX})
if(NOT found)
  message(FATAL_ERROR "no web process extension in ${folder}")
endif()
