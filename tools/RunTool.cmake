# Runs one tool as a user would and checks what it did; the tools' tests are made of it.
#
#   cmake -DTOOL=<program> [-DARGS=a|b] -DWORKDIR=<folder> [-DEXIT=<status>]
#         [-DSTDERR=text|text] [-DSTDOUT=text|text] [-DCLEAN=folder|folder]
#         [-DMISSING=path|path] [-DEXISTING=path|path] [-DEMPTY_WORKDIR=ON] -P RunTool.cmake
#
# WORKDIR and the CLEAN folders are emptied before the run, and the tool runs in WORKDIR. Lists
# are separated by '|'. The exit status must be EXIT (default 0); each STDERR and STDOUT text must
# appear in that stream as written (not a pattern); the MISSING paths must not exist after the
# run, the EXISTING ones must; with EMPTY_WORKDIR the tool must have left WORKDIR empty.

function(split_list var)
  if(DEFINED ${var})
    string(REPLACE "|" ";" items "${${var}}")
    set(${var} "${items}" PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
  endif()
endfunction()

foreach(var ARGS STDERR STDOUT CLEAN MISSING EXISTING)
  split_list(${var})
endforeach()
if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()

foreach(folder IN LISTS WORKDIR CLEAN)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
endforeach()

execute_process(COMMAND "${TOOL}" ${ARGS}
                WORKING_DIRECTORY "${WORKDIR}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err)

set(failures "")
if(NOT "${status}" STREQUAL "${EXIT}")
  string(APPEND failures "exit status ${status}, expected ${EXIT}\n")
endif()
foreach(text IN LISTS STDERR)
  string(FIND "${err}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND failures "standard error lacks: ${text}\n")
  endif()
endforeach()
foreach(text IN LISTS STDOUT)
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND failures "standard output lacks: ${text}\n")
  endif()
endforeach()
foreach(path IN LISTS MISSING)
  if(EXISTS "${path}")
    string(APPEND failures "should not exist: ${path}\n")
  endif()
endforeach()
foreach(path IN LISTS EXISTING)
  if(NOT EXISTS "${path}")
    string(APPEND failures "should exist: ${path}\n")
  endif()
endforeach()
if(EMPTY_WORKDIR)
  file(GLOB left LIST_DIRECTORIES true "${WORKDIR}/*" "${WORKDIR}/.*")
  if(left)
    string(APPEND failures "left in the working folder: ${left}\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${TOOL} ${ARGS}\n${failures}--- standard output\n${out}--- standard error\n${err}")
endif()
