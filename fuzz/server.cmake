if(TARGET rm_server)
  rm_add_fuzzer(fuzz_midware midware.cpp LIBS rm_server PARSER src/server/MidWare.cpp src/server/Zlib.cpp)
  rm_add_fuzzer(fuzz_serversession serversession.cpp LIBS rm_server
    PARSER src/server/ServerConnect.cpp src/server/MidWare.cpp src/server/Zlib.cpp src/server/FetchIntake.cpp
    src/admin/Inflater.cpp src/admin/FetchAll.cpp)
endif()
