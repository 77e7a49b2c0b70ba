# The crowded field the physics tests check and the physics benchmark runs. Included by
# tests/support and, when the tests are not built, by bench.
add_library(vorplex_splscene STATIC "${CMAKE_CURRENT_LIST_DIR}/splscene.cpp")
add_library(vorplex::splscene ALIAS vorplex_splscene)
target_include_directories(vorplex_splscene PUBLIC "${CMAKE_CURRENT_LIST_DIR}/include")
target_link_libraries(vorplex_splscene PUBLIC vorplex::spl PRIVATE vorplex_options)
