if(TARGET rm_devicesession)
  rm_add_fuzzer(fuzz_settingscopy settingscopy.cpp LIBS rm_devicesession
    PARSER src/devicesession/SettingsCopy.cpp src/deviceprotocol/SettingsDescription.cpp)
endif()
