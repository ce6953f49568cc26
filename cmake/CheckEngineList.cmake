# cmake -DROOT=<project root> -DFOLDERS="base;script;..." -P CheckEngineList.cmake
# cmake -DSAMPLE=<scratch folder> -P CheckEngineList.cmake
#
# Fails when the start-up list (startup/EngineList.h) drifts from the folders' order: its enum
# EngineFolder must name every folder of FOLDERS once, in that order (the path without '/', lower
# case: graphics/raster is graphicsraster), and installEngineThrough must hold one line per
# enumerator in the same order, each calling an install that the folder's Install.h declares; and
# installEngine() (startup/Startup.cpp) must install through the last folder.
#
# With SAMPLE the check runs on small trees it writes there and fails unless it accepts the sound
# one and finds the planted fault in each of the others: a check that can never fail would pass
# on anything.

# Sets `out` to the list's faults for the tree at `root` with `folders`; empty when sound.
function(engine_list_faults root folders out)
  set(faults "")
  set(header "${root}/startup/EngineList.h")
  if(NOT EXISTS "${header}")
    set(${out} "startup/EngineList.h is missing" PARENT_SCOPE)
    return()
  endif()
  file(READ "${header}" text)

  set(expected "")
  foreach(folder IN LISTS folders)
    string(REPLACE "/" "" name "${folder}")
    string(TOLOWER "${name}" name)
    list(APPEND expected "${name}")
  endforeach()

  # The enumerators, in the order written.
  set(enumerators "")
  if(text MATCHES "enum class EngineFolder[ \t\n]*{([^}]*)}")
    string(REGEX REPLACE "//[^\n]*" "" body "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" enumerators "${body}")
  else()
    list(APPEND faults "no enum class EngineFolder")
  endif()
  if(NOT enumerators STREQUAL expected)
    list(JOIN enumerators " " have)
    list(JOIN expected " " want)
    list(APPEND faults "EngineFolder is {${have}}, the folders are {${want}}")
  endif()

  # The list's lines, in the order written, with the install each one calls.
  # (The matches stop before the closing ';', which a CMake list would split on.)
  string(REGEX MATCHALL "if constexpr \\(Last >= EngineFolder::[A-Za-z0-9_]+\\) *[A-Za-z0-9_]+\\(\\)"
         lines "${text}")
  set(listed "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*EngineFolder::([A-Za-z0-9_]+)\\) *([A-Za-z0-9_]+)\\(\\)" "\\1;\\2" parts "${line}")
    list(GET parts 0 enumerator)
    list(GET parts 1 install)
    list(APPEND listed "${enumerator}")
    list(FIND expected "${enumerator}" index)
    if(index LESS 0)
      list(APPEND faults "installEngineThrough names ${enumerator}, which is no folder")
      continue()
    endif()
    list(GET folders ${index} folder)
    set(declared "")
    if(EXISTS "${root}/${folder}/Install.h")
      file(STRINGS "${root}/${folder}/Install.h" declared REGEX "^void ${install}\\(\\);")
    endif()
    if(NOT declared)
      list(APPEND faults "installEngineThrough calls ${install}() for ${folder}, whose Install.h does not declare it")
    endif()
  endforeach()
  if(NOT listed STREQUAL expected)
    list(JOIN listed " " have)
    list(JOIN expected " " want)
    list(APPEND faults "installEngineThrough installs {${have}}, the folders are {${want}}")
  endif()

  list(GET expected -1 last)
  file(READ "${root}/startup/Startup.cpp" startup)
  if(NOT startup MATCHES "installEngineThrough<EngineFolder::${last}>\\(\\)")
    list(APPEND faults "installEngine() does not install through the last folder, ${last}")
  endif()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()

# Writes a sample tree at `root`: folders a and b/c, each with an Install.h, and a list whose
# enumerators and lines are `enumerators` and `lines` (lists of "enumerator:install"), and an
# installEngine() through `whole`.
function(write_sample root enumerators lines whole)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/a/Install.h" "#pragma once\n\nvoid installA();\n")
  file(WRITE "${root}/b/c/Install.h" "#pragma once\n\nvoid installBC();\n")
  list(JOIN enumerators ",\n    " names)
  set(body "")
  foreach(line IN LISTS lines)
    string(REPLACE ":" ";" parts "${line}")
    list(GET parts 0 enumerator)
    list(GET parts 1 install)
    string(APPEND body "    if constexpr (Last >= EngineFolder::${enumerator}) ${install}();\n")
  endforeach()
  file(WRITE "${root}/startup/EngineList.h"
       "#pragma once\n\nenum class EngineFolder {\n    // the first\n    ${names},\n};\n\n"
       "template <EngineFolder Last>\nvoid installEngineThrough() {\n${body}}\n")
  file(WRITE "${root}/startup/Startup.cpp"
       "#include \"startup/EngineList.h\"\n\nvoid installEngine() {\n    installEngineThrough<EngineFolder::${whole}>();\n}\n")
endfunction()

if(SAMPLE)
  set(sample_folders a b/c)
  set(failures "")
  # Each row: a name, the enumerators, the lines, the whole list's last, and whether the check must find a fault.
  foreach(row IN ITEMS "sound|a,bc|a:installA,bc:installBC|bc|0"
                       "enumerators swapped|bc,a|a:installA,bc:installBC|bc|1"
                       "lines swapped|a,bc|bc:installBC,a:installA|bc|1"
                       "a folder left out|a|a:installA|a|1"
                       "a line left out|a,bc|a:installA|bc|1"
                       "an install the folder does not declare|a,bc|a:installA,bc:installB|bc|1"
                       "the whole list short of the last folder|a,bc|a:installA,bc:installBC|a|1")
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 enumerators)
    list(GET fields 2 lines)
    list(GET fields 3 whole)
    list(GET fields 4 faulty)
    string(REPLACE "," ";" enumerators "${enumerators}")
    string(REPLACE "," ";" lines "${lines}")
    write_sample("${SAMPLE}" "${enumerators}" "${lines}" "${whole}")
    engine_list_faults("${SAMPLE}" "${sample_folders}" faults)
    if(faulty AND NOT faults)
      list(APPEND failures "${name}: no fault found")
    elseif(NOT faulty AND faults)
      list(APPEND failures "${name}: ${faults}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${SAMPLE}")
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The start-up list check misjudged its samples:\n  ${text}")
  endif()
  message(STATUS "Start-up list check: every sample judged right")
  return()
endif()

engine_list_faults("${ROOT}" "${FOLDERS}" faults)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The start-up list drifted from the folders:\n  ${text}")
endif()
message(STATUS "Start-up list: one install per folder, in the folders' order")
