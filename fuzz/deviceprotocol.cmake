if(TARGET rm_deviceprotocol)
  rm_add_fuzzer(fuzz_deviceprotocol deviceprotocol.cpp LIBS rm_deviceprotocol
    PARSER src/deviceprotocol/DeviceDispatch.cpp src/deviceprotocol/DeviceMessages.cpp
           src/deviceprotocol/SectionFields.cpp src/deviceprotocol/ByteFields.cpp)
  rm_add_fuzzer(fuzz_statusport statusport.cpp LIBS rm_deviceprotocol PARSER src/deviceprotocol/StatusPort.cpp)
  rm_add_fuzzer(fuzz_statuslog statuslog.cpp LIBS rm_deviceprotocol PARSER src/deviceprotocol/StatusLogLine.cpp)
endif()
