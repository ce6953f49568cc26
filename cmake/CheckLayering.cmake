# cmake -DROOT=<project root> -DFOLDERS="base;script;..." -P CheckLayering.cmake
#
# Fails when a folder includes a header of a folder that comes after it in FOLDERS (a library
# depends only on those below it), or when base/ names a type of a later folder.
set(failures "")
list(LENGTH FOLDERS count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET FOLDERS ${i} folder)
  set(higher "")
  math(EXPR next "${i} + 1")
  if(next LESS_EQUAL last)
    foreach(j RANGE ${next} ${last})
      list(GET FOLDERS ${j} later)
      list(APPEND higher "${later}")
    endforeach()
  endif()
  # startup/ sits above every folder.
  list(APPEND higher startup)
  list(JOIN higher "|" alternatives)
  string(REPLACE "/" "\\/" alternatives "${alternatives}")
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${alternatives})/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH rel "${ROOT}" "${file}")
      list(APPEND failures "${rel}: ${line}")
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
