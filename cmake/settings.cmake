# Build-time settings: the servers the program talks to. Placeholders sit
# under the .invalid top-level domain, which never resolves.
set(VELTRIX_SERVICE_ORIGIN "https://service.veltrix.invalid" CACHE STRING "Origin of the case-status service (API and web pages)")
set(VELTRIX_BACKEND_ORIGIN "https://backend.veltrix.invalid" CACHE STRING "Origin of the hosted backend (Auth and REST)")
set(VELTRIX_BACKEND_KEY "veltrix-publishable-key-placeholder" CACHE STRING "Publishable API key of the hosted backend")
set(VELTRIX_EXTRA_CA_FILE "" CACHE FILEPATH "Extra CA bundle trusted besides the system store (tests and demo only)")

# Test builds let the environment point the program at local servers.
if(VELTRIX_TEST_BUILD)
  set(VELTRIX_SETTINGS_FROM_ENV 1)
else()
  set(VELTRIX_SETTINGS_FROM_ENV 0)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
