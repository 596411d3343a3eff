# The menu's rate button in the real window under Xvfb opens the store page with the desktop's
# opener: SDL runs xdg-open, and a recording one first on PATH writes what it was given.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin")
file(WRITE "${WORK}/bin/xdg-open" "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"${WORK}/opened.txt\"\n")
file(CHMOD "${WORK}/bin/xdg-open" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${WORK}/rate.txt" "wait 1\nbutton rate\nwait 1\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "PATH=${WORK}/bin:$ENV{PATH}"
          "${XVFB_RUN}" -a -s "-screen 0 1024x1024x24" "${PROGRAM}" --window 400x600 --verbose
          --data-dir "${WORK}/data/" --script "${WORK}/rate.txt"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "numora --script exited with ${rc}: ${err}")
endif()
# The opener runs beside the game; give it a moment.
foreach(i RANGE 50)
  if(EXISTS "${WORK}/opened.txt")
    break()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.1)
endforeach()
if(NOT EXISTS "${WORK}/opened.txt")
  message(FATAL_ERROR "the rate button opened nothing: ${out}${err}")
endif()
file(READ "${WORK}/opened.txt" opened)
if(NOT opened STREQUAL "${URL}\n")
  message(FATAL_ERROR "the opener was given '${opened}', not the store page ${URL}")
endif()
if(NOT "${out}${err}" MATCHES "rate: opened the store page")
  message(FATAL_ERROR "no line about the store page: ${out}${err}")
endif()
