# Checks of the built files themselves, run by ctest with the suites (so by `make test`).

# What ships to providers holds no test harness: krnh.exe defines none of its symbols, and
# the host's lint library (all of lint and make) neither defines nor needs one. The host
# krnh's preview runs the module on the harness's simulated machine, so it links it.
if(WIN32)
  add_test(NAME krnh_holds_no_harness COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/no-harness.sh ${CMAKE_NM}
    $<TARGET_FILE:krnh_harness> defines $<TARGET_FILE:krnh>)
else()
  add_test(NAME krnh_lint_holds_no_harness COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/no-harness.sh ${CMAKE_NM}
    $<TARGET_FILE:krnh_harness> uses $<TARGET_FILE:krnh_lint>)
endif()

# The C++ files scripts/formatted-files names are in the house style (.clang-format).
if(NOT WIN32)
  add_test(NAME source_in_house_style COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/format.sh --check)
endif()

# The module file a subscriber downloads stays within its budget, the number `make bench`
# reports against; a build with a signing key has a budget of its own.
if(WIN32)
  if(KRNH_SIGNUP_KEY_SIZE)
    set(_krnh_budget_file ${CMAKE_SOURCE_DIR}/scripts/dll-budget-signed)
  else()
    set(_krnh_budget_file ${CMAKE_SOURCE_DIR}/scripts/dll-budget)
  endif()
  file(STRINGS ${_krnh_budget_file} KRNH_DLL_BUDGET LIMIT_COUNT 1 REGEX "^[0-9]+$")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_krnh_budget_file})
  add_test(NAME npkrnh_dll_within_budget COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:NPKRNH>
    -DBUDGET=${KRNH_DLL_BUDGET} -P ${CMAKE_SOURCE_DIR}/cmake/FileBudget.cmake)
endif()
