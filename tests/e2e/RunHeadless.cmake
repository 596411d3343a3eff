# The program runs offscreen, logs its native messages and saves a screenshot.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND "${PROGRAM}" --headless --frames 40 --seed 7 --data-dir "${WORK}/data"
          --screenshot "${WORK}/shot.png" --bridge-log "${WORK}/bridge.jsonl"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "numora --headless exited with ${rc}")
endif()
if(NOT EXISTS "${WORK}/shot.png")
  message(FATAL_ERROR "no screenshot written")
endif()
file(READ "${WORK}/shot.png" head LIMIT 8 HEX)
if(NOT head STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "screenshot is not a PNG: ${head}")
endif()
file(READ "${WORK}/bridge.jsonl" log)
# A first launch: the menu, the native side told the core is ready, and the banner hidden 0.5 s
# later; no game has started.
set(first_launch "{\"calling_method_name\":\"didInitReceiver\"}\n{\"calling_method_name\":\"hideBanner\"}\n")
if(NOT log STREQUAL first_launch)
  message(FATAL_ERROR "a first launch should send didInitReceiver, then hideBanner, and nothing else: ${log}")
endif()
execute_process(COMMAND "${PROGRAM}" --no-such-option RESULT_VARIABLE bad ERROR_VARIABLE err)
if(NOT bad EQUAL 2 OR NOT err MATCHES "unknown option")
  message(FATAL_ERROR "a bad option should exit 2 with a message, got ${bad}: ${err}")
endif()
