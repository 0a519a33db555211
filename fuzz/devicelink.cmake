if(TARGET rm_devicelink)
  rm_add_fuzzer(fuzz_parm7300 parm7300.cpp LIBS rm_devicelink PARSER src/devicelink/ProtocolAutomata.cpp)
  rm_add_fuzzer(fuzz_settingsfile settingsfile.cpp LIBS rm_devicelink PARSER src/devicelink/SettingsFile.cpp)
endif()
