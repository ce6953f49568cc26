# One static library per subsystem folder, named kelno_<folder with / as _>, built from the
# folder's own .cpp files; its tests live in <folder>/tests/ and form one GoogleTest binary
# <folder with / as _>_tests, labelled with the folder name so `ctest -L base` runs one subsystem.

function(kelno_target_name folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# kelno_subsystem(<folder> [DEPS lib...] [LIBS system-lib...])
#
# The sources are compiled once into an object library; the static library is made of those
# objects. Programs take the objects themselves (kelno_link_whole), so every unit's static
# initialiser (class tables, script functions, creators) is linked even when nothing names it.
function(kelno_subsystem folder)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  kelno_target_name("${folder}" name)
  file(GLOB sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.c")
  set(closure "")
  foreach(dep IN LISTS ARG_DEPS)
    kelno_target_name("${dep}" depname)
    get_property(depclosure GLOBAL PROPERTY KELNO_CLOSURE_${depname})
    list(APPEND closure ${depclosure})
  endforeach()
  if(sources)
    add_library(kelno_${name}_objects OBJECT ${sources})
    target_include_directories(kelno_${name}_objects PUBLIC "${PROJECT_SOURCE_DIR}")
    add_library(kelno_${name} STATIC $<TARGET_OBJECTS:kelno_${name}_objects>)
    set(scope PUBLIC)
    list(APPEND closure kelno_${name}_objects)
  else()
    # A folder whose first sources have not landed yet still gives a target to link against.
    add_library(kelno_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY KELNO_CLOSURE_${name} "${closure}")
  target_include_directories(kelno_${name} ${scope} "${PROJECT_SOURCE_DIR}")
  foreach(dep IN LISTS ARG_DEPS)
    kelno_target_name("${dep}" depname)
    target_link_libraries(kelno_${name} ${scope} kelno_${depname})
    if(sources)
      target_link_libraries(kelno_${name}_objects PUBLIC kelno_${depname})
    endif()
  endforeach()
  target_link_libraries(kelno_${name} ${scope} ${ARG_LIBS} Threads::Threads)
  if(sources)
    target_link_libraries(kelno_${name}_objects PUBLIC ${ARG_LIBS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY KELNO_LIBRARIES kelno_${name})
endfunction()

# kelno_link_whole(<target> <folder>...): links the subsystems and everything they build on,
# with every object file of theirs.
function(kelno_link_whole target)
  set(objects "")
  foreach(folder IN LISTS ARGN)
    kelno_target_name("${folder}" name)
    get_property(closure GLOBAL PROPERTY KELNO_CLOSURE_${name})
    list(APPEND objects ${closure})
    target_link_libraries(${target} PRIVATE kelno_${name})
  endforeach()
  list(REMOVE_DUPLICATES objects)
  foreach(obj IN LISTS objects)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${obj}>)
  endforeach()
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
  kelno_link_whole(${name}_tests ${folder})
  target_link_libraries(${name}_tests PRIVATE kelno_testing ${ARG_LIBS}
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
                             KELNO_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/${folder}/tests")
  # Test names carry the folder, so `ctest -R vm.Code` picks one subsystem's suites.
  gtest_discover_tests(${name}_tests
                       DISCOVERY_MODE PRE_TEST
                       TEST_PREFIX "${name}."
                       PROPERTIES LABELS "${folder}")
endfunction()
