# Runs CMake's GoogleTest discovery of FAKE through LAUNCHER, as CTest does before a run, and checks
# that a failed listing left the discovery going and gave one test named after the binary.
# cmake -DLAUNCHER=... -DWORK=folder -DFAKE=... -DOUTPUT=folder -P ListingThroughCMake.cmake
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DTEST_EXECUTABLE=${FAKE} "-DTEST_EXECUTOR=${LAUNCHER};--work;${WORK};--" -DTEST_WORKING_DIR=${OUTPUT}
          -DTEST_PREFIX=fake. -DTEST_LIST=fake_TESTS -DCTEST_FILE=${OUTPUT}/tests.cmake -DTEST_DISCOVERY_TIMEOUT=120
          -DNO_PRETTY_VALUES=TRUE -P ${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the discovery failed (${result}): a failed listing stops CTest")
endif()
file(READ ${OUTPUT}/tests.cmake tests)
message(STATUS "the discovery wrote:\n${tests}")
string(REGEX MATCHALL "add_test\\(" added "${tests}")
list(LENGTH added count)
if(NOT count EQUAL 1 OR NOT tests MATCHES "add_test\\( *\\[=\\[fake\\.LISTING\\.FAILED\\]=\\]")
  message(FATAL_ERROR "the discovery did not give the one test fake.LISTING.FAILED")
endif()
message(STATUS "one test, fake.LISTING.FAILED")
