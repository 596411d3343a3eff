# Run by CPack between installing into its staging folder and packing it (CPACK_PRE_BUILD_SCRIPTS):
# the package keeps the program where Debian keeps games, /usr/games, on every user's PATH, and
# without the compiler's notes (.comment, .note), as Debian's own packages ship them.
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${staged}/bin/numora")
  message(FATAL_ERROR "no program staged at ${staged}/bin/numora")
endif()
file(MAKE_DIRECTORY "${staged}/games")
file(RENAME "${staged}/bin/numora" "${staged}/games/numora")
file(GLOB left "${staged}/bin/*")
if(NOT left)
  file(REMOVE_RECURSE "${staged}/bin")
endif()
if(CPACK_NUMORA_STRIP)
  execute_process(COMMAND "${CPACK_NUMORA_STRIP}" --remove-section=.comment --remove-section=.note
                          "${staged}/games/numora" COMMAND_ERROR_IS_FATAL ANY)
endif()
