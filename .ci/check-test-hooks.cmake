# Run by the TestHooks tests: the program of a test build (HOOKED) reads the test command file
# VELTRIN_TEST_SCRIPT; the same program linked as a user's build does (PLAIN) holds no trace
# of it, neither the variable's name nor the command-file reader.
set(trace "VELTRIN_TEST_SCRIPT|CQtScript")
file(STRINGS "${HOOKED}" found REGEX "${trace}" LIMIT_COUNT 1)
if(NOT found)
  message(FATAL_ERROR "${HOOKED}: the test build's program does not read the command file")
endif()
file(STRINGS "${PLAIN}" found REGEX "${trace}" LIMIT_COUNT 1)
if(found)
  message(FATAL_ERROR "${PLAIN}: a user's build of the program holds the test hook: ${found}")
endif()
