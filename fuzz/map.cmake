if(TARGET rm_map)
  rm_add_fuzzer(fuzz_packager SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_packager.cpp LIBS rm_map)
endif()
