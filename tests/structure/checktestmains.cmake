# cmake -DTESTS_DIR=<dir> -P checktestmains.cmake
# Every test main runs its test objects through the one entry that counts what they ran
# (OmTest::exec in common/omtest.cpp): a main that runs one with QtTest's own runner, directly or
# through one of QtTest's main macros, would let an entry whose functions all skipped read as
# passed. Reports every source under TESTS_DIR, but for that entry and the checks' own fixtures
# (structure/), that names QtTest's runner or such a macro, and fails when it found any.
cmake_minimum_required(VERSION 3.25)
get_filename_component(TESTS_DIR "${TESTS_DIR}" ABSOLUTE)
set(entry common/omtest.cpp)
file(GLOB_RECURSE sources RELATIVE ${TESTS_DIR} ${TESTS_DIR}/*.cpp ${TESTS_DIR}/*.h)
list(SORT sources)
set(faults 0)
set(checked 0)
foreach(source ${sources})
    if(source STREQUAL entry OR source MATCHES "^structure/")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(READ ${TESTS_DIR}/${source} text)
    if(text MATCHES "(^|[^A-Za-z0-9_])qExec([^A-Za-z0-9_]|$)")
        message("${source} runs a test object with qExec: a test main runs it with OmTest::exec, which counts what it ran")
        math(EXPR faults "${faults} + 1")
    endif()
    if(text MATCHES "(QTEST_(GUILESS_|APPLESS_)?MAIN)[ \t]*\\(")
        message("${source} uses ${CMAKE_MATCH_1}, which runs its test object uncounted: a test main runs it with OmTest::exec")
        math(EXPR faults "${faults} + 1")
    endif()
endforeach()
if(faults GREATER 0)
    message(FATAL_ERROR "${faults} test main(s) run their tests past the entry that counts")
endif()
message("${checked} test sources, each main running its tests through ${entry}")
