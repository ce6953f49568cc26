# Read by ctest (through a directory's TEST_INCLUDE_FILES): one test per GoogleTest suite of a
# test executable, named <prefix><suite>, which runs the suite's cases in one process.
#
# One process per case would start the executable once per case: under the sanitizers a start
# costs about 0.3 s, which over two thousand cases was most of the suite's time. A suite shares
# its fixture's set-up anyway, and its cases stay listed one by one in the test's output.
#
# The suite list is cached next to the executable and read again only when the executable is
# newer than the list.

# An optional fifth argument is the tests' environment (VAR=value; empty for none).
function(kelno_add_gtest_suites exe prefix labels workdir)
  set(environment "${ARGV4}")
  set(list_file "${exe}.suites")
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
    set(suites "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.")
        list(APPEND suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    string(REPLACE ";" "\n" content "${suites}")
    file(WRITE "${list_file}" "${content}\n")
  endif()
  file(STRINGS "${list_file}" suites)
  foreach(suite IN LISTS suites)
    add_test("${prefix}${suite}" "${exe}" "--gtest_filter=${suite}.*")
    set_tests_properties("${prefix}${suite}" PROPERTIES LABELS "${labels}" WORKING_DIRECTORY "${workdir}")
    if(environment)
      set_tests_properties("${prefix}${suite}" PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endforeach()
endfunction()
