# Builds the demo installation the tests share, afresh for each run:
#   cmake -DADMIN=lumbra-admin -DDIR=folder -P make_demo_fixture.cmake
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND "${ADMIN}" init-demo "${DIR}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lumbra-admin init-demo ${DIR} failed (${rc})")
endif()
