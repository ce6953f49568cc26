# cmake -DTOOL=<program> -DLDD=<ldd> -P CheckHeadlessLink.cmake
#
# Fails when the program loads a drawing, window, font, image-codec, sound or network library:
# a headless script run has no use for them, and loading them is most of its start-up time.
execute_process(COMMAND "${LDD}" "${TOOL}" OUTPUT_VARIABLE libraries ERROR_VARIABLE problem
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LDD} ${TOOL} failed (${status}): ${problem}")
endif()
string(REGEX MATCHALL
       "lib(GL|EGL|OpenGL|GLU|GLESv|SDL|freetype|fontconfig|jpeg|gif|png|asound|pulse|openal|X11|xcb|wayland|drm|gbm|ssl|curl)[^ \t\n]*"
       unwanted "${libraries}")
if(unwanted)
  list(REMOVE_DUPLICATES unwanted)
  list(JOIN unwanted ", " names)
  message(FATAL_ERROR "${TOOL} loads libraries a headless script run does not use: ${names}")
endif()
