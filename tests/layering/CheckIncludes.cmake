# Fails when a file breaks the include rules of the layers.
set(failures "")
# An include line, however spaced: "#include", "# include", "#include<...>".
set(inc "^[ \t]*#[ \t]*include[ \t]*[<\"]")

function(check_files files pattern)
  foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "${inc}${pattern}")
    if(hits)
      list(APPEND failures "${f}: ${hits}")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# 1. Nothing under src/engine includes a game header.
file(GLOB_RECURSE engine_files "${SRC}/engine/*.h" "${SRC}/engine/*.cpp")
check_files("${engine_files}" "(app|screens|board|bridge|model|persist)/")

# 2. Platform headers (SDL's own, and ours under engine/platform/) only in src/engine/platform/,
#    in src/app/, which picks the backend, and in src/drive/, whose sessions and frame loop run
#    the game on one (and in the page's entry, web/, which is not under src/).
file(GLOB_RECURSE all_files "${SRC}/*.h" "${SRC}/*.cpp")
set(outside_platform "")
foreach(f IN LISTS all_files)
  string(FIND "${f}" "${SRC}/engine/platform/" in_platform)
  string(FIND "${f}" "${SRC}/app/" in_app)
  string(FIND "${f}" "${SRC}/drive/" in_drive)
  if(NOT in_platform EQUAL 0 AND NOT in_app EQUAL 0 AND NOT in_drive EQUAL 0)
    list(APPEND outside_platform "${f}")
  endif()
endforeach()
check_files("${outside_platform}" "(SDL|engine/platform/)")

# 3. Render code is a lower layer: it sees base, storage and itself, never the scene graph,
#    widgets, actions, input, audio or a platform.
file(GLOB_RECURSE render_files "${SRC}/engine/render/*.h" "${SRC}/engine/render/*.cpp")
check_files("${render_files}" "engine/(scene|ui|audio|platform)/")

# 3b. Widgets are a layer above the scene: the scene (with its actions and input) never includes
#     a widget, so a node or a touch listener works without ui/.
file(GLOB_RECURSE scene_files "${SRC}/engine/scene/*.h" "${SRC}/engine/scene/*.cpp")
check_files("${scene_files}" "engine/(ui|platform)/")

# 4. The model never includes scene code.
file(GLOB_RECURSE model_files "${SRC}/model/*.h" "${SRC}/model/*.cpp" "${SRC}/persist/*.h" "${SRC}/persist/*.cpp")
check_files("${model_files}" "(engine/(scene|ui|render|platform|audio)|board|screens)/")

# 4. The board calls up into its host only through board/BoardHost.h: no screen or app header.
file(GLOB_RECURSE board_files "${SRC}/board/*.h" "${SRC}/board/*.cpp")
foreach(f IN LISTS board_files)
  file(STRINGS "${f}" hits REGEX "#include \"(screens|app)/")
  if(hits)
    list(APPEND failures "${f}: ${hits}")
  endif()
endforeach()

# 5. Lower game layers never reach up: bridge, model and persistence see no board, screen or app.
file(GLOB_RECURSE lower_files "${SRC}/bridge/*.h" "${SRC}/bridge/*.cpp" "${SRC}/model/*.h" "${SRC}/model/*.cpp"
     "${SRC}/persist/*.h" "${SRC}/persist/*.cpp")
foreach(f IN LISTS lower_files)
  file(STRINGS "${f}" hits REGEX "#include \"(board|screens|app)/")
  if(hits)
    list(APPEND failures "${f}: ${hits}")
  endif()
endforeach()

# 6. The rooms over the game, each above the one it drives: the program (app/) and the page's
#    entry (web/) see everything; the soak sees the bot and the drivers; the bot sees the
#    drivers (the feed it touches through, where a touch lands); the drivers (drive/) see the
#    game alone. The game itself (engine/ and every folder of the game) sees none of them, and
#    nothing includes the page's entry. The scores service replays games with the drivers; of
#    the program only its own main() reads the asset folders.
set(rooms "app|drive|bot|soak")
foreach(folder IN ITEMS engine bridge model persist board screens)
  file(GLOB_RECURSE game_files "${SRC}/${folder}/*.h" "${SRC}/${folder}/*.cpp")
  check_files("${game_files}" "(${rooms})/")
endforeach()
file(GLOB_RECURSE drive_files "${SRC}/drive/*.h" "${SRC}/drive/*.cpp")
check_files("${drive_files}" "(app|bot|soak)/")
file(GLOB_RECURSE bot_files "${SRC}/bot/*.h" "${SRC}/bot/*.cpp")
check_files("${bot_files}" "(app|soak)/")
file(GLOB_RECURSE soak_files "${SRC}/soak/*.h" "${SRC}/soak/*.cpp")
check_files("${soak_files}" "app/")
file(GLOB_RECURSE scores_files "${SRC}/scores/*.h" "${SRC}/scores/*.cpp")
list(FILTER scores_files EXCLUDE REGEX "Main\\.cpp$")
check_files("${scores_files}" "(app|bot|soak)/")
check_files("${all_files}" "(web/|WebPageServices)")

if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "include rules broken:\n${text}")
endif()
message(STATUS "include rules hold")
