# krnh_add_gtest(<name> SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value...>])
# One test program per suite. Each writes GoogleTest XML so `make test` can count cases
# of both targets together. On win32 the program runs under Wine, one Wine program at a
# time (they share one prefix, so one registry and one C: drive). A source whose name
# ends in _host.cpp holds host-only cases and is built on the host only.
set(KRNH_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results)
set(KRNH_TEST_BIN ${CMAKE_BINARY_DIR}/tests/bin)
file(MAKE_DIRECTORY ${KRNH_TEST_RESULTS} ${KRNH_TEST_BIN})

function(krnh_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;ARGS" ${ARGN})
  if(WIN32)
    list(FILTER T_SOURCES EXCLUDE REGEX "_host\\.cpp$")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE krnh_test_support ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KRNH_TEST_BIN})
  krnh_register_test(${name} ${name} ENV ${T_ENV} ARGS ${T_ARGS})
endfunction()

# krnh_register_test(<test name> <program target> [ENV ...] [ARGS ...])
function(krnh_register_test test program)
  cmake_parse_arguments(T "" "" "ENV;ARGS" ${ARGN})
  if(WIN32)
    set(out "Z:${KRNH_TEST_RESULTS}/${test}.xml")
  else()
    set(out "${KRNH_TEST_RESULTS}/${test}.xml")
  endif()
  add_test(NAME ${test} COMMAND ${program} --gtest_output=xml:${out} ${T_ARGS}
           WORKING_DIRECTORY ${KRNH_TEST_BIN})
  # A hung program must not hold the whole run.
  set_tests_properties(${test} PROPERTIES TIMEOUT 900)
  if(WIN32)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK wine_machine
      ENVIRONMENT "WINEPREFIX=${CMAKE_SOURCE_DIR}/build/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=rasapi32,rnaph=n,b\;mscoree,mshtml=\;winemenubuilder.exe=d\;winedbg.exe=d;${T_ENV}")
  elseif(T_ENV)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# krnh_lint_examples(<target>): the examples folder and the names of examples/lint/*.acf
# for tests/support/lint_examples.h (under Wine the folder by its Z: path).
function(krnh_lint_examples target)
  if(WIN32)
    set(examples "Z:${CMAKE_SOURCE_DIR}/examples")
  else()
    set(examples "${CMAKE_SOURCE_DIR}/examples")
  endif()
  file(GLOB files RELATIVE ${CMAKE_SOURCE_DIR}/examples/lint CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/lint/*.acf)
  list(SORT files)
  string(REPLACE ";" "\\;" files "${files}")
  target_compile_definitions(${target} PRIVATE KRNH_EXAMPLES_DIR="${examples}" "KRNH_LINT_EXAMPLES=\"${files}\"")
endfunction()
