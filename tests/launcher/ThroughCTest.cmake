# Runs CMake's GoogleTest discovery of FAKE through LAUNCHER, as CTest does before a run, with the
# properties the tree's tests get. Without CASES it checks that a failed listing left the discovery
# going and gave one test named after the binary. With CASES (lines "case limit status", the
# launcher's own table) CTest runs the discovered tests, and its verdict on each must follow the
# launcher's status: 0 passed, SKIP_RETURN_CODE skipped, anything else failed.
# cmake -DLAUNCHER=... -DWORK=folder -DFAKE=... -DOUTPUT=folder -DSKIP_RETURN_CODE=N [-DCASES=file]
#       -P ThroughCTest.cmake
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DTEST_EXECUTABLE=${FAKE} "-DTEST_EXECUTOR=${LAUNCHER};--work;${WORK};--" -DTEST_WORKING_DIR=${OUTPUT}
          -DTEST_PREFIX=fake. -DTEST_LIST=fake_TESTS -DCTEST_FILE=${OUTPUT}/tests.cmake -DTEST_DISCOVERY_TIMEOUT=120
          -DNO_PRETTY_VALUES=TRUE "-DTEST_PROPERTIES=SKIP_RETURN_CODE;${SKIP_RETURN_CODE}"
          -P ${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the discovery failed (${result}): a failed listing stops CTest")
endif()
file(READ ${OUTPUT}/tests.cmake tests)

if(NOT DEFINED CASES)
  message(STATUS "the discovery wrote:\n${tests}")
  string(REGEX MATCHALL "add_test\\(" added "${tests}")
  list(LENGTH added count)
  if(NOT count EQUAL 1 OR NOT tests MATCHES "add_test\\( *\\[=\\[fake\\.LISTING\\.FAILED\\]=\\]")
    message(FATAL_ERROR "the discovery did not give the one test fake.LISTING.FAILED")
  endif()
  message(STATUS "one test, fake.LISTING.FAILED")
  return()
endif()

# Each case keeps its limit, given as tov_test_seconds gives a longer one.
file(STRINGS ${CASES} rows)
set(testfile "include(\"${OUTPUT}/tests.cmake\")\n")
foreach(row ${rows})
  string(REPLACE " " ";" row "${row}")
  list(GET row 0 case)
  list(GET row 1 limit)
  string(APPEND testfile "set_tests_properties(fake.Fake.${case} PROPERTIES ENVIRONMENT TOV_TEST_SECONDS=${limit})\n")
endforeach()
file(WRITE ${OUTPUT}/CTestTestfile.cmake "${testfile}")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${OUTPUT} --no-tests=error
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "CTest's run of the discovered tests:\n${output}")
set(wrong "")
foreach(row ${rows})
  string(REPLACE " " ";" row "${row}")
  list(GET row 0 case)
  list(GET row 2 status)
  if(status EQUAL 0)
    set(expected Passed)
  elseif(status EQUAL SKIP_RETURN_CODE)
    set(expected Skipped)
  else()
    set(expected Failed)
  endif()
  if(NOT output MATCHES "Test +#[0-9]+: fake\\.Fake\\.${case} \\.+[ *]*([A-Za-z]+)")
    string(APPEND wrong "\n  fake.Fake.${case}: no verdict of CTest, ${expected} expected")
  elseif(NOT CMAKE_MATCH_1 STREQUAL expected)
    string(APPEND wrong "\n  fake.Fake.${case}: ${CMAKE_MATCH_1}, not ${expected}")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "CTest's verdicts differ from the launcher's statuses:${wrong}")
endif()
list(LENGTH rows count)
message(STATUS "CTest's verdict on each of the ${count} cases follows the launcher's status")
