# cmake -DROOT=<project root> -DFOLDERS="base;script;..." -P CheckLayering.cmake
#
# Fails when a folder includes a header of a folder that comes after it in FOLDERS (a library
# depends only on those below it), or when base/ names a type of a later folder. One header is
# open to every folder's tests/: startup/EngineList.h, the start-up list they install a prefix of.
set(failures "")
# startup/ sits above every folder.
set(ordered ${FOLDERS} startup)
list(LENGTH FOLDERS count)
math(EXPR last "${count} - 1")

# The folder a path belongs to: the longest listed folder it lies in (graphics/images/x.h
# belongs to graphics/images, not to graphics); -1 when none.
function(owning_folder path out)
  set(best -1)
  set(bestLength 0)
  set(index 0)
  foreach(candidate IN LISTS ordered)
    string(LENGTH "${candidate}" length)
    string(FIND "${path}" "${candidate}/" position)
    if(position EQUAL 0 AND length GREATER bestLength)
      set(best ${index})
      set(bestLength ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

foreach(i RANGE ${last})
  list(GET FOLDERS ${i} folder)
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${ROOT}" "${file}")
    owning_folder("${rel}" owner)
    if(NOT owner EQUAL i)
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      # A folder's tests install their prefix of the one start-up list, a header of declarations
      # and a template that names only the installs of that prefix.
      if(included STREQUAL "startup/EngineList.h" AND rel MATCHES "^${folder}/tests/")
        continue()
      endif()
      owning_folder("${included}" target)
      if(target GREATER i)
        list(APPEND failures "${rel}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The foundation passes objects of later folders by no name at all.
file(GLOB_RECURSE base_files "${ROOT}/base/*.h" "${ROOT}/base/*.cpp")
foreach(file IN LISTS base_files)
  file(STRINGS "${file}" lines
       REGEX "(^|[^A-Za-z0-9_])(TKelnoVar|TKelnoAni|TServerLevel|GuiCanvas|TScriptUniverse|TScriptMachine|TScriptState|TProperties|TScript)([^A-Za-z0-9_]|$)")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel "${ROOT}" "${file}")
    list(APPEND failures "${rel}: names a later folder's type: ${line}")
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "Layering: every folder includes only folders below it")
