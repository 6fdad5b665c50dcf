# Shared helpers for the suite's targets.

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# velmora_library(name SOURCES ... LIBS ...)
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  velmora_warnings(${name})
endfunction()

# velmora_program(name SOURCES ... LIBS ...)
function(velmora_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  velmora_warnings(${name})
endfunction()

# velmora_test(name SOURCES ... LIBS ... [WEBENGINE] [XVFB] [TIMEOUT seconds])
# XVFB runs the program (and its test listing) under xvfb-run on the xcb platform.
# One GoogleTest program per folder; every case becomes a CTest test.
function(velmora_test name)
  cmake_parse_arguments(ARG "WEBENGINE;XVFB" "TIMEOUT" "SOURCES;LIBS;GROUPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VELMORA_BIN_DIR="${VELMORA_BIN_DIR}"
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMORA_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests")
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/printers.h)
  velmora_warnings(${name})
  set(env "QT_QPA_PLATFORM=offscreen")
  set(extra_properties "")
  if(ARG_XVFB)
    # Screen-grabbing tests run on an X server of their own, 1024 x 768 at 24 bits.
    set(env "QT_QPA_PLATFORM=xcb")
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
      xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp")
    set(extra_properties RESOURCE_LOCK xvfb)
  endif()
  if(ARG_WEBENGINE)
    list(APPEND env "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu --disable-background-networking --disable-component-update")
    if(VELMORA_SANITIZE)
      # Chromium inside Qt WebEngine frees some objects through a sized delete of
      # the wrong size when a page goes (new-delete-type-mismatch in
      # WebContentsAdapter's destructor). The toolchain's sanitizer cannot
      # suppress that kind of report by name, so programs with web views run
      # without that one check; every other check stays on.
      list(APPEND env "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:suppressions=${CMAKE_SOURCE_DIR}/scripts/sanitize.supp")
    endif()
  endif()
  if(ARG_XVFB)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a;-s;-screen 0 1024x768x24")
  endif()
  # A hang guard, not a bound on speed: the slowest tests take a minute on a
  # quiet machine and several beside busy work. A sanitizer build runs many
  # times slower.
  set(timeout 300)
  set(group_timeout 1200)
  if(ARG_WEBENGINE)
    # A generated sequence of commands through a web engine waits on the engine at each
    # step: under a full parallel run one test can take several minutes.
    set(timeout 600)
  endif()
  if(ARG_TIMEOUT)
    # A test that walks every window of a program takes minutes of its own.
    set(timeout ${ARG_TIMEOUT})
  endif()
  if(VELMORA_SANITIZE)
    set(timeout 900)
    set(group_timeout 3600)
  endif()
  if(ARG_GROUPS)
    # A table of hundreds of cells, each starting the same windows, runs as one
    # process per group of cells (the instantiation named before "/"), not one per
    # cell: starting a process with a web engine costs more than most cells. Every
    # failing cell is still named in the group's output; cells of a group not listed
    # here run in the last entry, so none is left out.
    # Each test is told the time ctest gives it (VELMORA_TEST_TIMEOUT): a generated
    # sequence that fails stops shrinking well before it (tests/support/property.h).
    set(others "")
    foreach(group IN LISTS ARG_GROUPS)
      add_test(NAME ${name}.${group} COMMAND ${name} --gtest_filter=${group}/*)
      set_tests_properties(${name}.${group} PROPERTIES ENVIRONMENT "${env};VELMORA_TEST_TIMEOUT=${group_timeout}" TIMEOUT ${group_timeout} ${extra_properties})
      string(APPEND others ":${group}/*")
    endforeach()
    string(SUBSTRING "${others}" 1 -1 others)
    add_test(NAME ${name}.others COMMAND ${name} --gtest_filter=-${others})
    set_tests_properties(${name}.others PROPERTIES ENVIRONMENT "${env};VELMORA_TEST_TIMEOUT=${group_timeout}" TIMEOUT ${group_timeout} ${extra_properties})
  else()
    # gtest_discover_tests hands its PROPERTIES on to the tests it finds as one flat
    # list: a property holding a list (the environment, one entry per variable) is cut
    # into entries of its own, taken as names and values of other properties, and the
    # ones after it are lost. The environment is set instead by a file of its own that
    # ctest reads after the list of tests found, on every test of that list.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_LIST ${name}_TESTS
      PROPERTIES TIMEOUT ${timeout} ${extra_properties})
    set(environment "${env};VELMORA_TEST_TIMEOUT=${timeout}")
    file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake" CONTENT [=[
if(@name@_TESTS)
  set_tests_properties(${@name@_TESTS} PROPERTIES ENVIRONMENT [==[@environment@]==])
endif()
]=] @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  endif()
endfunction()
