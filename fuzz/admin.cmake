# The administration sources are compiled into the fuzzer itself so that the parser's own code
# carries the coverage and sanitizer instrumentation, not only the entry point.
if(TARGET rm_admin)
  file(GLOB fuzz_admin_sources ${PROJECT_SOURCE_DIR}/src/admin/*.cpp)
  rm_add_fuzzer(fuzz_admin SOURCES ${CMAKE_CURRENT_LIST_DIR}/admin.cpp ${fuzz_admin_sources}
    LIBS Qt6::Core ZLIB::ZLIB)
  target_include_directories(fuzz_admin PRIVATE ${PROJECT_SOURCE_DIR}/src/admin)
endif()
