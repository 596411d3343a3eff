# A desktop without a sound device (here: ALSA pointed at /dev/null) plays on with one line that
# says so, never the sound library's own screenful.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env SDL_AUDIODRIVER=alsa AUDIODEV=/dev/null
          "${XVFB_RUN}" -a -s "-screen 0 1024x1024x24" "${PROGRAM}" --frames 30 --data-dir "${WORK}/data/"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game should play on without sound, exited with ${rc}: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${err}")
list(LENGTH lines count)
if(NOT count EQUAL 1 OR NOT err MATCHES "no sound device \\(.*\\): the game plays without sound\n$")
  message(FATAL_ERROR "expected one line saying the game plays without sound, got:\n${err}")
endif()
