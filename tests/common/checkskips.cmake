# cmake -DSAMPLE=<skipsample> -DSKIPPED=<code> -P checkskips.cmake
# Runs the sample test with the functions of each case and fails on any exit code that is not the
# one ctest must see: a run that checked nothing but skipped is not run, however many it skipped;
# a skip in an entry that must run all is not run either; a failure stays a failure; messages from
# several threads at once leave the counting whole.
cmake_minimum_required(VERSION 3.25)
set(cases
    "skips=${SKIPPED}"
    "skipsRows=${SKIPPED}"
    "skips,skipsRows=${SKIPPED}"
    "skips,checks=0"
    "checks=0"
    "skips,fails=1"
    "must-run:skips,checks=${SKIPPED}"
    "must-run:checks=0"
    "must-run:skips,fails=1"
    "logsFromThreads,checks=0")
set(faults 0)
foreach(case ${cases})
    string(REGEX MATCH "^(must-run:)?([^=]*)=(.*)$" parts "${case}")
    set(must_run "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" functions "${CMAKE_MATCH_2}")
    set(expected "${CMAKE_MATCH_3}")
    if(must_run)
        set(ENV{OM_TEST_MUST_RUN} 1)
    else()
        unset(ENV{OM_TEST_MUST_RUN})
    endif()
    execute_process(COMMAND ${SAMPLE} ${functions} RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE output TIMEOUT 30)
    if(NOT status STREQUAL expected)
        message("${case}: ended with ${status}\n${output}")
        math(EXPR faults "${faults} + 1")
    endif()
endforeach()
if(faults GREATER 0)
    message(FATAL_ERROR "${faults} case(s) ended with a code ctest would misread")
endif()
list(LENGTH cases count)
message("${count} cases: what was only skipped counts as not run, a failure stays one")
