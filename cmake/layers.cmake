# veltrix_layer(NAME DIR DEPS...): one library per source folder. Every .cpp
# under DIR belongs to it; a folder without sources yet gives an interface
# library so that dependants still link.
function(veltrix_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# veltrix_test_suite(NAME DIR DEPS...): one GoogleTest executable per test
# folder, each test registered with CTest.
function(veltrix_test_suite name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Where the tests find the sources and the shared test data.
  target_compile_definitions(${name} PRIVATE
    VELTRIX_SOURCE_DIR_PATH="${PROJECT_SOURCE_DIR}" VELTRIX_TESTDATA_DIR_PATH="${VELTRIX_TESTDATA_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "VELTRIX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# veltrix_benchmarks(NAME...): every tests/bench/NAME.cpp becomes bench_NAME, a
# Google Benchmark program. Benchmarks are built with the tests but not run by
# CTest. The NAMEs given drive the built program through the harness that
# tests/e2e adds, and exist in test builds only.
function(veltrix_benchmarks)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/bench/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    if(NOT VELTRIX_TEST_BUILD AND stem IN_LIST ARGN)
      continue()
    endif()
    add_executable(bench_${stem} ${source})
    target_link_libraries(bench_${stem} PRIVATE veltrix_lib veltrix_test_support benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()
