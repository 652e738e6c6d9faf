cmake_minimum_required(VERSION 3.25)

# Fails when the test executable TEST_BINARY has a test function that LISTED ("|"-separated
# entries, each a function or "function:row") does not name: ctest would never run it.
# Into files, not pipes: a road's X server outlives the listing with the pipes open.
execute_process(COMMAND ${TEST_BINARY} -functions
    OUTPUT_FILE ${TEST_BINARY}.functions ERROR_FILE ${TEST_BINARY}.functions-errors
    RESULT_VARIABLE status TIMEOUT 50)
file(READ ${TEST_BINARY}.functions output)
if(NOT status EQUAL 0)
    file(READ ${TEST_BINARY}.functions-errors errors)
    message(FATAL_ERROR "${TEST_BINARY} -functions failed (${status}): ${errors}")
endif()
string(REPLACE "|" ";" entries "${LISTED}")
set(listed)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ":.*" "" function "${entry}")
    list(APPEND listed "${function}")
endforeach()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" found "${output}")
if(NOT found)
    message(FATAL_ERROR "${TEST_BINARY} -functions listed no function:\n${output}")
endif()
set(missing)
foreach(function IN LISTS found)
    string(REPLACE "()" "" function "${function}")
    if(NOT function IN_LIST listed)
        list(APPEND missing "${function}")
    endif()
endforeach()
if(missing)
    list(JOIN missing ", " text)
    message(FATAL_ERROR "No ctest entry runs these functions of ${TEST_BINARY}: ${text}")
endif()
