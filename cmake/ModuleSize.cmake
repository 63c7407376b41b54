# Fails when the module is larger than its budget, and prints its sections
# either way, so a change that crosses a 512-byte step shows where it went.
#   cmake -DMODULE=path -DBUDGET=bytes [-DOBJDUMP=tool] -P ModuleSize.cmake
if(NOT EXISTS "${MODULE}")
  message(FATAL_ERROR "no module at ${MODULE}")
endif()
file(SIZE "${MODULE}" size)
if(OBJDUMP)
  execute_process(COMMAND "${OBJDUMP}" -h "${MODULE}" OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    # Only the header lines: name and size of each section.
    string(REGEX MATCHALL "\n +[0-9]+ [.][a-z]+ +[0-9a-f]+" rows "${sections}")
    foreach(row ${rows})
      string(REGEX MATCH "([.][a-z]+) +([0-9a-f]+)" _ "${row}")
      math(EXPR bytes "0x${CMAKE_MATCH_2}" OUTPUT_FORMAT DECIMAL)
      message(STATUS "${CMAKE_MATCH_1}: ${bytes} bytes")
    endforeach()
  endif()
endif()
math(EXPR room "${BUDGET} - ${size}")
message(STATUS "${MODULE}: ${size} bytes, budget ${BUDGET} (${room} to spare)")
if(size GREATER BUDGET)
  message(FATAL_ERROR "the module is ${size} bytes, over its budget of ${BUDGET}")
endif()
