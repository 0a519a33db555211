if(TARGET rm_admin)
  rm_add_fuzzer(fuzz_admin admin.cpp LIBS rm_admin
    PARSER src/admin/RecordStream.cpp src/admin/FetchAll.cpp src/admin/RuleValues.cpp src/admin/Inflater.cpp)
endif()
