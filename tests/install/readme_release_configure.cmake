# cmake -DSOURCE_DIR=... -DREADME=... -DWORK=... -DNINJA=... -P readme_release_configure.cmake
# The README's install commands, run in a folder that was configured as a
# test build before (as ./scripts/test does): they configure a build
# without the test switches, in a folder that no script of ours configures
# as a test build.
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE ${WORK})
file(STRINGS ${README} lines)
list(FIND lines "## Installing and registering the link scheme" section)
if(section EQUAL -1)
  message(FATAL_ERROR "no install section in ${README}")
endif()
list(SUBLIST lines ${section} -1 lines)
set(configure "")
set(folder "")
foreach(line IN LISTS lines)
  if(NOT configure AND line MATCHES "^    cmake -S \\. -B ([^ ]+) (.*)$")
    set(folder ${CMAKE_MATCH_1})
    set(configure ${CMAKE_MATCH_2})
  endif()
endforeach()
if(NOT configure)
  message(FATAL_ERROR "no configure command in the install section")
endif()
foreach(step "cmake --build ${folder}" "cmake --install ${folder} ")
  string(FIND "${lines}" "    ${step}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the install section does not run `${step}`")
  endif()
endforeach()
if(folder MATCHES "^(build|build-asan|build-demo|build-fuzz)$")
  message(FATAL_ERROR "the install section uses ${folder}, a folder the scripts configure as a test build")
endif()

set(tree ${WORK}/${folder})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tree} -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIX_TEST_BUILD=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring a test build failed:\n${output}")
endif()

string(REPLACE "$HOME" "${WORK}/home" configure "${configure}")
separate_arguments(arguments UNIX_COMMAND "${configure}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tree} ${arguments} -DCMAKE_MAKE_PROGRAM=${NINJA}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the README's configure failed:\n${output}")
endif()

# What the program would be compiled with.
file(STRINGS ${tree}/compile_commands.json commands REGEX "\"command\".*src/lib/test_switches\\.cpp")
file(STRINGS ${tree}/generated/build_settings.h from_env REGEX "VELTRIX_SETTINGS_FROM_ENV")
file(REMOVE_RECURSE ${WORK})
if(NOT commands)
  message(FATAL_ERROR "the README's configure does not build the program")
endif()
if(NOT commands MATCHES "-DVELTRIX_TEST_BUILD=0" OR NOT from_env MATCHES "VELTRIX_SETTINGS_FROM_ENV 0$")
  message(FATAL_ERROR "after a test build, the README's configure still makes a test build:\n${commands}\n${from_env}")
endif()
