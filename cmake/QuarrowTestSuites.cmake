# Run after each link of a test program (cmake -P): lists the program's
# GoogleTest suites and writes one CTest test per suite, which runs the suite
# in a process of its own through tests/run_gtest_suite.sh.
# Variables: PROGRAM, RUNNER, WORKING_DIRECTORY, OUTPUT, TIMEOUT, SERIAL: the
# suites (separated by commas) that run with no other test beside them, and
# HEAVY: the suites that keep two processors busy (CTest counts them as two).
string(REPLACE "," ";" serial "${SERIAL}")
string(REPLACE "," ";" heavy "${HEAVY}")
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}" TIMEOUT 60
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()
# Suite names are identifiers, '/' and digits; brackets and semicolons come only
# in the comments on parameters, and would split the lines wrongly.
string(REGEX REPLACE "[][;]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(tests "")
foreach(line IN LISTS lines)
  # A suite's line is not indented and ends in a full stop (before any comment).
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(alone "")
    list(FIND serial "${suite}" at)
    if(at GREATER -1)
      set(alone " RUN_SERIAL TRUE")
    endif()
    # A heavy suite waits out many of the program's time-outs in real time: it has
    # three times as long.
    set(timeout ${TIMEOUT})
    list(FIND heavy "${suite}" at)
    if(at GREATER -1)
      string(APPEND alone " PROCESSORS 2")
      math(EXPR timeout "${TIMEOUT} * 3")
    endif()
    string(APPEND tests
      "add_test([==[${suite}]==] \"${RUNNER}\" \"${PROGRAM}\" [==[${suite}]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\" "
      "TIMEOUT ${timeout} SKIP_RETURN_CODE 77${alone})\n")
  endif()
endforeach()
if(tests STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUTPUT}" "${tests}")
