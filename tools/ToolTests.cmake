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

