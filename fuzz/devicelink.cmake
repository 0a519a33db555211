if(TARGET rm_devicelink)
  rm_add_fuzzer(fuzz_parm7300 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_parm7300.cpp LIBS rm_devicelink)
endif()
