# Writes the ctest entries of one test program, one per test suite: each entry runs the program
# once with --gtest_filter=Suite.*; a skipped test in it counts as passed (no SKIP_REGULAR_EXPRESSION:
# it would mark the whole entry skipped, failures and all). Run after each link of the program (cmake -P), with
#   PROGRAM   the test program
#   OUT       the file of add_test() calls to write
#   PREFIX    what the entries' names start with (the program's name and a dot)
#   LABELS    the entries' labels
#   WORKDIR   the folder the entries run in
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listed
                ERROR_VARIABLE errors
                RESULT_VARIABLE result
                TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listed}\n${errors}")
endif()

set(content "")
set(suite "")
set(enabled 0)
macro(flush_suite)
  # A suite of disabled tests alone runs nothing: it gets no entry.
  if(NOT suite STREQUAL "" AND enabled GREATER 0)
    string(APPEND content
      "add_test([==[${PREFIX}${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${PREFIX}${suite}]==] PROPERTIES LABELS [==[${LABELS}]==]"
      " WORKING_DIRECTORY [==[${WORKDIR}]==])\n")
  endif()
endmacro()

string(REPLACE "\n" ";" lines "${listed}")
foreach(line IN LISTS lines)
  # Comments after a name ("  # GetParam() = ...") go.
  string(REGEX REPLACE "[ ]*#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  ")
    string(STRIP "${line}" name)
    if(NOT name MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      math(EXPR enabled "${enabled} + 1")
    endif()
  elseif(line MATCHES "^(.+)\\.$")
    flush_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(enabled 0)
  endif()
endforeach()
flush_suite()

file(WRITE "${OUT}.new" "${content}")
# Unchanged entries leave the file (and ctest's view of it) as it was.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
