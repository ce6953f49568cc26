# Read by ctest (through a directory's TEST_INCLUDE_FILES): the GoogleTest suites of a test
# executable as ctest tests, each running its suites' cases in one process. Consecutive suites
# share a test until it holds `cases` cases or eight suites; it is named <prefix><suites joined by
# "+">, so `ctest -R <suite>` still picks the test that runs a suite. `cases` 1 gives every suite a
# test of its own.
#
# One process per case, or even per suite, would start the executable over a thousand times:
# under the sanitizers a start costs about 0.4 s of CPU, which was a third of the suite's time.
# Suites sharing a process also show the state one leaves for the next. A suite's cases stay
# listed one by one in the test's output.
#
# The suite list (with each suite's number of cases) is cached next to the executable and read
# again only when the executable is newer than the list.

# The fifth argument is the tests' environment (VAR=value; empty for none), the sixth the number
# of cases a test gathers, the seventh the cost of a case relative to other programs'.
function(kelno_add_gtest_suites exe prefix labels workdir environment cases weight)
  set(list_file "${exe}.cases")
  if(NOT EXISTS "${exe}")
    # Not built: one failing entry says so rather than the executable's suites going missing.
    add_test("${prefix}NOT_BUILT" "${exe}")
    set_tests_properties("${prefix}NOT_BUILT" PROPERTIES LABELS "${labels}")
    return()
  endif()
  if(NOT EXISTS "${list_file}" OR "${exe}" IS_NEWER_THAN "${list_file}")
    execute_process(COMMAND "${exe}" --gtest_list_tests
                    WORKING_DIRECTORY "${workdir}"
                    OUTPUT_VARIABLE listing
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      add_test("${prefix}LIST_FAILED" "${exe}" --gtest_list_tests)
      set_tests_properties("${prefix}LIST_FAILED" PROPERTIES LABELS "${labels}" WORKING_DIRECTORY "${workdir}")
      return()
    endif()
    # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ...");
    # case lines are indented.
    string(REPLACE ";" "," listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    set(suite "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.")
        if(suite)
          string(APPEND content "${suite} ${count}\n")
        endif()
        set(suite "${CMAKE_MATCH_1}")
        set(count 0)
      elseif(suite AND line MATCHES "^  [^ ]")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    if(suite)
      string(APPEND content "${suite} ${count}\n")
    endif()
    file(WRITE "${list_file}" "${content}")
  endif()
  file(STRINGS "${list_file}" entries)
  set(group "")
  set(group_cases 0)
  set(group_suites 0)
  list(LENGTH entries remaining)
  foreach(entry IN LISTS entries)
    string(REPLACE " " ";" entry "${entry}")
    list(GET entry 0 suite)
    list(GET entry 1 count)
    list(APPEND group "${suite}")
    math(EXPR group_cases "${group_cases} + ${count}")
    math(EXPR group_suites "${group_suites} + 1")
    math(EXPR remaining "${remaining} - 1")
    if(group_cases GREATER_EQUAL cases OR group_suites GREATER_EQUAL 8 OR remaining EQUAL 0)
      list(JOIN group "+" name)
      list(JOIN group ".*:" filter)
      add_test("${prefix}${name}" "${exe}" "--gtest_filter=${filter}.*")
      # Without timings of an earlier run, ctest starts the costliest tests first.
      math(EXPR cost "${group_cases} * ${weight}")
      set_tests_properties("${prefix}${name}" PROPERTIES LABELS "${labels}" WORKING_DIRECTORY "${workdir}"
                           COST ${cost})
      if(environment)
        set_tests_properties("${prefix}${name}" PROPERTIES ENVIRONMENT "${environment}")
      endif()
      set(group "")
      set(group_cases 0)
      set(group_suites 0)
    endif()
  endforeach()
endfunction()
