# The program plays a scripted input file, offscreen or (with XVFB_RUN set) in its window under
# Xvfb: it wins on a prepared board, shares the victory (a copy in the pictures folder) and writes
# the pictures the script asks for.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/win.txt" "
board 3 7 5 2 2
board 2 6 2 4 5
board 9 8 3 9 4
board 4 9 2 7 2
board 10 10 3 8 7
set qv_tutorialAlreadyShown true
wait 1
shot ${WORK}/before.png
cell 0 0
wait 2.5
button share-victory
wait 0.1
shot ${WORK}/victory.png
")
if(XVFB_RUN)
  set(launch "${XVFB_RUN}" -a -s "-screen 0 1024x1024x24" "${PROGRAM}" --window 400x600)
else()
  set(launch "${PROGRAM}" --headless)
endif()
# The share's copy goes to a pictures folder of the test's own, never the player's.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_PICTURES_DIR=${WORK}/pictures"
          ${launch} --seed 3 --data-dir "${WORK}/data/" --script "${WORK}/win.txt"
          --bridge-log "${WORK}/bridge.jsonl"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "numora --script exited with ${rc}: ${err}")
endif()
foreach(picture before victory)
  if(NOT EXISTS "${WORK}/${picture}.png")
    message(FATAL_ERROR "the script's ${picture}.png was not written")
  endif()
endforeach()
file(READ "${WORK}/bridge.jsonl" log)
if(NOT log MATCHES "\"action\":\"Share Victory\"")
  message(FATAL_ERROR "the share button was not pressed: ${log}")
endif()
if(NOT log MATCHES "\"shareReceiver\",\"calling_method_params\":\\{\"message\":\"It's not impossible, I got to 11! Try it yourself, play Numora now!\\\\n")
  message(FATAL_ERROR "no victory share in the bridge log: ${log}")
endif()
file(SIZE "${WORK}/data/exports/nmr_screenshot.png" shot)
if(shot LESS 1000)
  message(FATAL_ERROR "the victory screenshot was not taken")
endif()

# The share copied the fixed-path picture, byte for byte, into the pictures folder's Numora/.
file(GLOB copies "${WORK}/pictures/Numora/Numora *.png")
list(LENGTH copies copied)
if(NOT copied EQUAL 1)
  message(FATAL_ERROR "the share should leave one picture in ${WORK}/pictures/Numora, found: ${copies}")
endif()
file(SHA256 "${copies}" copy_sum)
file(SHA256 "${WORK}/data/exports/nmr_screenshot.png" shot_sum)
if(NOT copy_sum STREQUAL shot_sum)
  message(FATAL_ERROR "the shared copy ${copies} differs from the game's picture")
endif()

if(XVFB_RUN)
  return()
endif()
# A broken script stops the program before it starts, naming the line.
file(WRITE "${WORK}/bad.txt" "wait 1\njump\n")
execute_process(COMMAND "${PROGRAM}" --headless --script "${WORK}/bad.txt" RESULT_VARIABLE bad ERROR_VARIABLE err)
if(NOT bad EQUAL 2 OR NOT err MATCHES "line 2: unknown command \"jump\"")
  message(FATAL_ERROR "a bad script should exit 2 naming its line, got ${bad}: ${err}")
endif()
