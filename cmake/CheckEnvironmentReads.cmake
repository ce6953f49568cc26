# cmake -DROOT=<project root> -DFOLDERS="base;script;..." -P CheckEnvironmentReads.cmake
# cmake -DSAMPLE=<scratch folder> -P CheckEnvironmentReads.cmake
#
# Fails when a library source (*.h, *.cpp) of a folder in FOLDERS other than platform/ names
# getenv or secure_getenv: only the platform layer reads the environment, and the engine
# receives what it needs as arguments, so tests and tools can run it on any settings. Tests
# (any tests/ folder) may read variables of their own. A name in a // comment or on a line of a
# block comment does not count.
#
# With SAMPLE the check runs on a small tree it writes there, and fails unless it finds exactly
# the planted reads: a check that can never fail would pass on anything.

# Appends to `out` every source below ROOT/FOLDERS (tests/ and platform/ left out) that names
# the environment readers, as "path: name" (a line may hold ';', which a list cannot show).
function(find_environment_reads root folders out)
  set(files "")
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(name "(^|[^A-Za-z0-9_])(secure_getenv|getenv)([^A-Za-z0-9_]|$)")
  set(reads "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${root}" "${file}")
    if(rel MATCHES "^platform/" OR rel MATCHES "(^|/)tests/")
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "${name}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*(/\\*|\\*)")
        continue()
      endif()
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "${name}")
        list(APPEND reads "${rel}: ${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES reads)
  set(${out} ${reads} PARENT_SCOPE)
endfunction()

if(SAMPLE)
  file(REMOVE_RECURSE "${SAMPLE}")
  file(WRITE "${SAMPLE}/lib/Reads.cpp" "int f() { const char* home = std::getenv(\"HOME\"); return home != 0; }\n")
  file(WRITE "${SAMPLE}/lib/Secure.h" "inline const char* g() { return secure_getenv (\"X\"); }\n")
  file(WRITE "${SAMPLE}/lib/sub/Trailing.cpp" "int h() { return 0; } auto p = &getenv; // fine?\n")
  file(WRITE "${SAMPLE}/lib/Fine.cpp"
       "// getenv is for the platform layer\n"
       "   * secure_getenv neither\n"
       "int mygetenv(); int getenvironment(); int x = 1; // getenv\n")
  file(WRITE "${SAMPLE}/lib/tests/Test.cpp" "const char* t = getenv(\"T\");\n")
  file(WRITE "${SAMPLE}/platform/Settings.cpp" "const char* s = getenv(\"S\");\n")
  find_environment_reads("${SAMPLE}" "lib;platform" reads)
  set(files "")
  foreach(read IN LISTS reads)
    string(REGEX REPLACE ":.*" "" file "${read}")
    list(APPEND files "${file}")
  endforeach()
  list(SORT files)
  set(expected "lib/Reads.cpp;lib/Secure.h;lib/sub/Trailing.cpp")
  if(NOT files STREQUAL expected)
    message(FATAL_ERROR "The environment check found [${files}] in its sample, not [${expected}]")
  endif()
  file(REMOVE_RECURSE "${SAMPLE}")
  message(STATUS "Environment reads: the sample's planted reads are found, nothing else")
  return()
endif()

find_environment_reads("${ROOT}" "${FOLDERS}" reads)
if(reads)
  list(JOIN reads "\n  " text)
  message(FATAL_ERROR "Only platform/ reads the environment; pass the value in from there instead:\n  ${text}")
endif()
message(STATUS "Environment reads: none outside platform/")
