find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
# The shell's web process extension.
pkg_check_modules(WEBKIT_WEB_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
# UTS #46 processing for the URL host parser.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)

# asio is header-only; Debian puts it in /usr/include.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio_standalone INTERFACE)
target_include_directories(asio_standalone INTERFACE ${ASIO_INCLUDE_DIR})
# asio picks aligned_alloc or operator new by a libstdc++ macro that exists
# only once a standard header came first, so two files could disagree (new in
# one, free in the other). Fix the choice for every file.
target_compile_definitions(asio_standalone INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(asio_standalone INTERFACE Threads::Threads)

# simdjson: a fast reader for benchmarks and bounded-depth parsing.
find_package(simdjson REQUIRED)
# Xlib: the pointer probe's own connection to the display.
pkg_check_modules(XLIB REQUIRED IMPORTED_TARGET x11)
# Xext: the X shape of a transparent window on a screen without a compositor.
pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  # cpp-httplib: local HTTPS servers of the tests and the demo service.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  # XTest: synthetic pointer input for the real-program tests.
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
  # SQLite: the local demo service's state.
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
endif()
