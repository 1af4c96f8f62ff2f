# cmake -DFILE=PATH -DBUDGET=BYTES -P cmake/FileBudget.cmake: fails when the file is larger.
file(SIZE "${FILE}" size)
if(size GREATER BUDGET)
  math(EXPR over "${size} - ${BUDGET}")
  message(FATAL_ERROR "${FILE}: ${size} bytes, over the ${BUDGET}-byte budget by ${over}")
endif()
math(EXPR left "${BUDGET} - ${size}")
message(STATUS "${FILE}: ${size} bytes, within the ${BUDGET}-byte budget by ${left}")
