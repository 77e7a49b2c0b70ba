# Run by CPack after it has installed the tree for the Debian package and before it packs it.
# Debian keeps games in /usr/games (a games section package without one is an error for
# lintian), while a plain `cmake --install` keeps the usual bin/. The game finds its data from
# either: both sit one level below the prefix that holds share/vorplex.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/vorplex")
if(NOT programs)
  message(FATAL_ERROR "No bin/vorplex under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}.")
endif()
foreach(program IN LISTS programs)
  get_filename_component(bin "${program}" DIRECTORY)
  get_filename_component(prefix "${bin}" DIRECTORY)
  file(MAKE_DIRECTORY "${prefix}/games")
  file(RENAME "${program}" "${prefix}/games/vorplex")
  file(GLOB left "${bin}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${bin}")
  endif()
endforeach()
