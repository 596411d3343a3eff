# Fails when a file breaks the include rules of the layers.
set(failures "")

# 1. Nothing under src/engine includes a game header.
file(GLOB_RECURSE engine_files "${SRC}/engine/*.h" "${SRC}/engine/*.cpp")
foreach(f IN LISTS engine_files)
  file(STRINGS "${f}" hits REGEX "#include \"(app|screens|board|bridge|model|persist)/")
  if(hits)
    list(APPEND failures "${f}: ${hits}")
  endif()
endforeach()

# 2. SDL headers only under src/engine/platform.
file(GLOB_RECURSE all_files "${SRC}/*.h" "${SRC}/*.cpp")
foreach(f IN LISTS all_files)
  string(FIND "${f}" "${SRC}/engine/platform/" in_platform)
  if(NOT in_platform EQUAL 0)
    file(STRINGS "${f}" hits REGEX "#include [<\"]SDL")
    if(hits)
      list(APPEND failures "${f}: ${hits}")
    endif()
  endif()
endforeach()

# 3. The model never includes scene code.
file(GLOB_RECURSE model_files "${SRC}/model/*.h" "${SRC}/model/*.cpp" "${SRC}/persist/*.h" "${SRC}/persist/*.cpp")
foreach(f IN LISTS model_files)
  file(STRINGS "${f}" hits REGEX "#include \"(engine/(scene|ui|render|input|actions|platform|audio)|board|screens)/")
  if(hits)
    list(APPEND failures "${f}: ${hits}")
  endif()
endforeach()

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

if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "include rules broken:\n${text}")
endif()
message(STATUS "include rules hold")
