# kelno_tool_test(<name> <tool target> [ARGS arg...] [EXIT status] [STDERR text...]
#                 [STDOUT text...] [CLEAN folder...] [MISSING path...] [EXISTING path...]
#                 [EMPTY_WORKDIR] [ENVIRONMENT VAR=value...])
#
# A test that runs the tool the way a user would, in a working folder of its own
# (<build folder>/runs/<name>, emptied first; relative paths in ARGS, MISSING and EXISTING are
# taken from there), and checks its exit status, what it printed and which files it left; the
# checks are those of RunTool.cmake.
function(kelno_tool_test name tool)
  cmake_parse_arguments(T "EMPTY_WORKDIR" "EXIT" "ARGS;STDERR;STDOUT;CLEAN;MISSING;EXISTING;ENVIRONMENT"
                        ${ARGN})
  set(workdir "${CMAKE_CURRENT_BINARY_DIR}/runs/${name}")
  set(paths "")
  foreach(path IN LISTS T_MISSING)
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${workdir}")
    list(APPEND paths "${path}")
  endforeach()
  set(T_MISSING ${paths})
  set(paths "")
  foreach(path IN LISTS T_EXISTING)
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${workdir}")
    list(APPEND paths "${path}")
  endforeach()
  set(T_EXISTING ${paths})
  set(defines "-DTOOL=$<TARGET_FILE:${tool}>" "-DWORKDIR=${workdir}")
  foreach(list ARGS STDERR STDOUT CLEAN MISSING EXISTING)
    if(T_${list})
      list(JOIN T_${list} "|" joined)
      list(APPEND defines "-D${list}=${joined}")
    endif()
  endforeach()
  if(DEFINED T_EXIT)
    list(APPEND defines "-DEXIT=${T_EXIT}")
  endif()
  if(T_EMPTY_WORKDIR)
    list(APPEND defines "-DEMPTY_WORKDIR=ON")
  endif()
  add_test(NAME ${name} COMMAND "${CMAKE_COMMAND}" ${defines} -P "${PROJECT_SOURCE_DIR}/tools/RunTool.cmake")
  set_tests_properties(${name} PROPERTIES LABELS "tools")
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()

# The compiled-script reproducers in tools/krun/tests (raw bytes, as a server could send them):
# each run ends with its diagnostic on standard error and krun exits normally.
if(TARGET krun AND CMAKE_CURRENT_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/tools/krun")
  set(reproducers "${PROJECT_SOURCE_DIR}/tools/krun/tests")
  set(reproducerUser "${CMAKE_CURRENT_BINARY_DIR}/runs/user.reproducers")
  foreach(case IN ITEMS "jump_to_itself|Loop limit exceeded"
                        "array_product|Element budget exceeded by adddim at command 3"
                        "temporaries_loop|Element budget exceeded by newarr at command 2")
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 file)
    list(GET parts 1 message)
    kelno_tool_test(krun.reproducer.${file} krun ARGS "${reproducers}/${file}.code" --ticks 2
                    STDERR "${message}" EMPTY_WORKDIR ENVIRONMENT "XDG_DATA_HOME=${reproducerUser}")
  endforeach()
endif()
