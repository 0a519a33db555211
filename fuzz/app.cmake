if(TARGET rm_app)
  rm_add_fuzzer(fuzz_ini ini.cpp LIBS rm_app PARSER src/app/IniFile.cpp src/app/AppConfig.cpp)
endif()
