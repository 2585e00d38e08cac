# The cipher, the type hash and the per-game extension tables of tessary.
add_library(tavroc_arc_tables STATIC
  blowfish.cpp
  type_hash.cpp
  extension_tables.cpp
  extension_table_data.cpp
  extension_table_data_online.cpp)
target_include_directories(tavroc_arc_tables PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tavroc_arc_tables PRIVATE tavroc_options)

if(TAVROC_BUILD_TESTS)
  tavroc_add_gtest(arc_tables_test
    SOURCES
      tests/blowfish_test.cpp
      tests/type_hash_test.cpp
      tests/extension_tables_test.cpp
    LIBS tavroc_arc_tables ZLIB::ZLIB)
endif()
