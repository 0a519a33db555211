if(TARGET rm_deviceprotocol)
  rm_add_fuzzer(fuzz_deviceprotocol SOURCES ${CMAKE_CURRENT_LIST_DIR}/deviceprotocol.cpp LIBS rm_deviceprotocol)
endif()
