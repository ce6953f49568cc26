# One static library per subsystem folder, named kelno_<folder with / as _>, built from the
# folder's own .cpp files; its tests live in <folder>/tests/ and form one GoogleTest binary
# <folder with / as _>_tests, labelled with the folder name so `ctest -L base` runs one subsystem.
#
# Nothing registers itself from a static initialiser: each folder's install<Folder>() makes its
# registrations explicitly, so plain static linking keeps everything a program uses.

function(kelno_target_name folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# kelno_library_choice(<out> <shared library or target> <archive file name>)
# Sets <out> to the library a subsystem links: the shared one, or the archive (found once, e.g.
# "libz.a") for a program whose target property KELNO_STATIC_DEPENDENCIES is true. A short-lived
# headless tool (krun) sets it: most of its start would otherwise go to the dynamic loader mapping
# and relocating libraries it hardly calls. Without the archive, the shared library either way.
function(kelno_library_choice out shared archive)
  string(MAKE_C_IDENTIFIER "KELNO_ARCHIVE_${archive}" var)
  find_library(${var} NAMES "${archive}")
  if(${var})
    set(${out} "$<IF:$<BOOL:$<TARGET_PROPERTY:KELNO_STATIC_DEPENDENCIES>>,${${var}},${shared}>" PARENT_SCOPE)
  else()
    set(${out} "${shared}" PARENT_SCOPE)
  endif()
endfunction()

# kelno_subsystem(<folder> [DEPS lib...] [LIBS system-lib...])
function(kelno_subsystem folder)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  kelno_target_name("${folder}" name)
  file(GLOB sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.c")
  if(sources)
    add_library(kelno_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    # A folder whose first sources have not landed yet still gives a target to link against.
    add_library(kelno_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(kelno_${name} ${scope} "${PROJECT_SOURCE_DIR}")
  foreach(dep IN LISTS ARG_DEPS)
    kelno_target_name("${dep}" depname)
    target_link_libraries(kelno_${name} ${scope} kelno_${depname})
  endforeach()
  target_link_libraries(kelno_${name} ${scope} ${ARG_LIBS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KELNO_LIBRARIES kelno_${name})
endfunction()

# kelno_subsystem_tests(<folder> [LIBS extra...])
function(kelno_subsystem_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  kelno_target_name("${folder}" name)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE kelno_${name} kelno_testing ${ARG_LIBS}
                        GTest::gtest GTest::gmock GTest::gtest_main)
  kelno_test_program(${name}_tests)
  target_compile_definitions(${name}_tests PRIVATE
                             KELNO_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/${folder}/tests")
  # Test names carry the folder, so `ctest -R vm.Code` picks one subsystem's suites.
  kelno_gtest_suites(${name}_tests PREFIX "${name}." LABELS "${folder}")
endfunction()

# Test programs build in unity batches: each test file includes the GoogleTest and GoogleMock
# headers, whose parsing is most of a file's compile time, so a batch parses them once for
# KELNO_TEST_UNITY_BATCH files. Files of one folder share a batch, so names local to a file
# (anonymous namespaces, static functions, macros) must not collide with another file's.
# -DKELNO_TEST_UNITY_BATCH=0 builds every test file on its own (handy when editing one file).
set(KELNO_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch (0: no unity build)")

# kelno_test_program(<target>): what every test program's own files get: unity batches, and in an
# optimised tree no optimisation. The code under test comes optimised from the libraries; the cases,
# fakes and fixtures only call it, and optimising them took more than half the optimised tree's
# compile time.
function(kelno_test_program target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
  if(KELNO_TEST_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${KELNO_TEST_UNITY_BATCH})
    # A test class outside a file's anonymous namespace deriving from a fixture inside it is
    # fine in a file compiled alone; in a batch the file is an included one, where GCC warns
    # (clang has no such warning and would warn about the unknown option).
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  else()
    # Test files one by one even where the libraries build in batches.
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()

# kelno_gtest_suites(<target> PREFIX <prefix> LABELS <labels> [CASES <n>] [WEIGHT <w>]): the
# GoogleTest suites of the test executable as ctest tests, found when ctest runs
# (cmake/GTestSuites.cmake), each gathering consecutive suites up to about <n> cases
# (KELNO_CASES_PER_TEST by default; 1: a test per suite); each runs with KELNO_TEST_ENVIRONMENT
# (OpenAL's null output; ThreadSanitizer's suppressions under it). A program whose cases are long
# gives a WEIGHT (1 by default), so that a run without earlier timings starts them first.
set(KELNO_CASES_PER_TEST 40 CACHE STRING "GoogleTest cases a ctest test gathers (1: one test per suite)")
function(kelno_gtest_suites target)
  cmake_parse_arguments(ARG "" "PREFIX;LABELS;CASES;WEIGHT" "" ${ARGN})
  if(NOT ARG_CASES)
    set(ARG_CASES ${KELNO_CASES_PER_TEST})
  endif()
  if(NOT ARG_WEIGHT)
    set(ARG_WEIGHT 1)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}"
       CONTENT "include(\"${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake\")
kelno_add_gtest_suites(\"$<TARGET_FILE:${target}>\" \"${ARG_PREFIX}\" \"${ARG_LABELS}\" \"${CMAKE_CURRENT_BINARY_DIR}\"
                       \"${KELNO_TEST_ENVIRONMENT}\" ${ARG_CASES} ${ARG_WEIGHT})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# kelno_layering_check(): a test that fails when a subsystem folder (sources or tests) includes
# a header of a folder after it in KELNO_FOLDERS, or when base/ names a type of a later folder;
# one that fails when a library source outside platform/ reads the environment; and one that fails
# when the start-up list (startup/EngineList.h) leaves the folders' order; and one that fails when a
# tracked source is not formatted as clang-format writes it.
function(kelno_layering_check)
  add_test(NAME layering.check
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DFOLDERS=${KELNO_FOLDERS}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
  set_tests_properties(layering.check PROPERTIES LABELS "layering")
  # Only platform/ reads the environment; the second test shows the check can fail.
  add_test(NAME layering.environment
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DFOLDERS=${KELNO_FOLDERS}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckEnvironmentReads.cmake)
  add_test(NAME layering.environment_sample
           COMMAND ${CMAKE_COMMAND} -DSAMPLE=${PROJECT_BINARY_DIR}/environment_check_sample
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckEnvironmentReads.cmake)
  set_tests_properties(layering.environment layering.environment_sample PROPERTIES LABELS "layering")
  # The start-up list follows the folders' order; the sample test shows the check can fail.
  add_test(NAME layering.engine_list
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DFOLDERS=${KELNO_FOLDERS}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckEngineList.cmake)
  add_test(NAME layering.engine_list_sample
           COMMAND ${CMAKE_COMMAND} -DSAMPLE=${PROJECT_BINARY_DIR}/engine_list_check_sample
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckEngineList.cmake)
  set_tests_properties(layering.engine_list layering.engine_list_sample PROPERTIES LABELS "layering")
  # Every seam method the client calls has a provider, and no folder above every provider calls
  # through the seam; the self-test shows the check finds each kind of fault.
  add_test(NAME layering.seams COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-seams.py ${PROJECT_SOURCE_DIR})
  add_test(NAME layering.seams_sample COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-seams.py --self-test)
  set_tests_properties(layering.seams layering.seams_sample PROPERTIES LABELS "layering")
  # Every tracked source stays as clang-format writes it.
  add_test(NAME layering.format COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-format.sh)
  set_tests_properties(layering.format PROPERTIES LABELS "layering")
endfunction()
