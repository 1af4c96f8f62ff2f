# krnh_add_gtest(<name> SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value...>] [ARGS <args...>]
#                [DEFINITIONS <defs...>] [LINK_OPTIONS <options...>])
# One test program per suite. A source whose name ends in _host.cpp holds host-only cases
# and is built on the host only (one ending in _win32.cpp on win32 only); a suite left with
# no source is not made. Every case writes GoogleTest XML so `make test` can count the
# cases of both targets together.
# On the host each case is a test of its own ("<program>.<suite>.<case>"), so that
# `ctest -R` picks single cases and the suites run in parallel; each writes its XML into
# test-results/<program>/. On win32 the program runs whole under Wine, one Wine program
# at a time (they share one prefix, so one registry and one C: drive).
include(GoogleTest)
set(KRNH_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results)
set(KRNH_TEST_BIN ${CMAKE_BINARY_DIR}/tests/bin)
file(MAKE_DIRECTORY ${KRNH_TEST_RESULTS} ${KRNH_TEST_BIN})

# Wine's environment, from the one file the scripts source: its NAME="value" lines.
if(WIN32)
  set(_krnh_wine_env_file ${CMAKE_SOURCE_DIR}/scripts/wine-env.sh)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_krnh_wine_env_file})
  file(READ ${_krnh_wine_env_file} _krnh_wine_text)
  # Lines become list items; a value's semicolons (the overrides') stay escaped, here and
  # in ENVIRONMENT, which is a list too.
  string(REPLACE ";" "\\;" _krnh_wine_text "${_krnh_wine_text}")
  string(REPLACE "\n" ";" _krnh_wine_lines "${_krnh_wine_text}")
  set(KRNH_WINE_ENVIRONMENT "")
  foreach(_line IN LISTS _krnh_wine_lines)
    if(_line MATCHES "^([A-Z_][A-Z0-9_]*)=\"([^\"$`]*)\"$")
      set(_name ${CMAKE_MATCH_1})
      string(REPLACE ";" "\\;" _value "${CMAKE_MATCH_2}")
      if(_name STREQUAL "KRNH_WINEPREFIX")
        string(APPEND KRNH_WINE_ENVIRONMENT "WINEPREFIX=${CMAKE_SOURCE_DIR}/${_value};")
      else()
        string(APPEND KRNH_WINE_ENVIRONMENT "${_name}=${_value};")
      endif()
    endif()
  endforeach()
  foreach(_name WINEPREFIX WINEDLLOVERRIDES)
    if(NOT KRNH_WINE_ENVIRONMENT MATCHES "(^|;)${_name}=")
      message(FATAL_ERROR "${_krnh_wine_env_file} does not give ${_name}")
    endif()
  endforeach()
endif()

function(krnh_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;ARGS;DEFINITIONS;LINK_OPTIONS" ${ARGN})
  krnh_target_sources(T_SOURCES ${T_SOURCES})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE krnh_test_support ${T_LIBS} GTest::gtest)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_LINK_OPTIONS)
    target_link_options(${name} PRIVATE ${T_LINK_OPTIONS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KRNH_TEST_BIN})
  if(WIN32)
    krnh_register_test(${name} ${name} ENV ${T_ENV} ARGS ${T_ARGS})
    return()
  endif()
  set(properties TIMEOUT 900)
  if(T_ENV)
    list(APPEND properties ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." EXTRA_ARGS ${T_ARGS}
    WORKING_DIRECTORY ${KRNH_TEST_BIN} XML_OUTPUT_DIR ${KRNH_TEST_RESULTS}/${name}
    NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# krnh_register_test(<test name> <program target> [ENV ...] [ARGS ...])
# The whole program as one test, writing test-results/<test name>.xml.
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
      ENVIRONMENT "${KRNH_WINE_ENVIRONMENT}${T_ENV}")
  elseif(T_ENV)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# krnh_lint_examples(<target>): the examples folder and the names of examples/lint/*.acf
# for tests/support/lint_examples.h (under Wine the folder by its Z: path).
# _krnh_test_path(<var> <folder>): a source folder as a test program names it (under Wine
# by its Z: path).
function(_krnh_test_path var folder)
  if(WIN32)
    set(${var} "Z:${folder}" PARENT_SCOPE)
  else()
    set(${var} "${folder}" PARENT_SCOPE)
  endif()
endfunction()

function(krnh_lint_examples target)
  _krnh_test_path(examples ${CMAKE_SOURCE_DIR}/examples)
  file(GLOB files RELATIVE ${CMAKE_SOURCE_DIR}/examples/lint CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/lint/*.acf)
  list(SORT files)
  string(REPLACE ";" "\\;" files "${files}")
  target_compile_definitions(${target} PRIVATE KRNH_EXAMPLES_DIR="${examples}" "KRNH_LINT_EXAMPLES=\"${files}\"")
endfunction()

# krnh_signed_fixtures(<target>): the signature fixtures of tests/plugin/signed for a test
# program: KRNH_SIGNED_DIR names the folder (under Wine by its Z: path), and
# "signed_keys.h" holds its public keys as CryptoAPI blobs (kTestKeyA, kTestKeyB, and the
# sample provider's kSampleKey), read with the provider key's own code.
include(${CMAKE_SOURCE_DIR}/cmake/SignupKey.cmake)
set(_krnh_signed_dir ${CMAKE_SOURCE_DIR}/tests/plugin/signed)
set(_krnh_signed_header "// Generated from tests/plugin/signed/*.pub.\n#pragma once\n")
foreach(_k a b)
  krnh_signup_key(${_krnh_signed_dir}/test-${_k}.pub ${CMAKE_BINARY_DIR}/generated/key-test-${_k} _krnh_test_key)
  string(TOUPPER ${_k} _K)
  string(APPEND _krnh_signed_header "static const unsigned char kTestKey${_K}[] = {${_krnh_test_key_BYTES}};\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_krnh_signed_dir}/test-${_k}.pub)
endforeach()
krnh_signup_key(${CMAKE_SOURCE_DIR}/examples/quillfen-sample.pub ${CMAKE_BINARY_DIR}/generated/key-sample _krnh_test_key)
string(APPEND _krnh_signed_header "static const unsigned char kSampleKey[] = {${_krnh_test_key_BYTES}};\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/tests/signed_keys.h CONTENT "${_krnh_signed_header}")
function(krnh_signed_fixtures target)
  _krnh_test_path(dir ${_krnh_signed_dir})
  target_compile_definitions(${target} PRIVATE KRNH_SIGNED_DIR="${dir}")
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/tests)
endfunction()
