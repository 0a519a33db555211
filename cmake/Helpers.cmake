# rm_add_library(NAME SOURCES ... LIBS ...): one static library for one source folder.
function(rm_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE rm_settings)
endfunction()

# How sanitizer builds run what is not ours: leaks of other libraries are not reported
# (tests/lsan.supp), and dynamic TLS is not tracked, since LeakSanitizer crashes on what
# ImageMagick's unloaded coders leave of it.
set(RM_SANITIZER_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;ASAN_OPTIONS=intercept_tls_get_addr=0")

# rm_add_test(NAME SOURCES ... LIBS ... [TIMEOUT s] [LABELS ...]): one QtTest executable run by ctest.
# Every test runs on the offscreen platform with its own home folder, so no test touches the
# operator's files or needs a display.
function(rm_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test rm_settings)
  # Helpers every test may use (HeldPort.h: a port that refuses connections).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # A fresh tree has no timings yet: ctest starts the tests with the longest time-outs first, so
  # that a slow one does not start last and run alone.
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    COST ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RM7300ADM_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.home;QT_LOGGING_RULES=qt.qpa.*=false;${RM_SANITIZER_ENV}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# The core targets are tested headless and must never pull in Qt Widgets.
set(RM_CORE_TARGETS rm_admin rm_server rm_devicelink rm_deviceprotocol rm_devicesession rm_map rm_appconfig)
function(rm_collect_links target out)
  set(seen ${${out}})
  if(NOT TARGET ${target} OR ${target} IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(libs ${target} LINK_LIBRARIES)
  endif()
  if(libs)
    foreach(lib IN LISTS libs)
      rm_collect_links(${lib} seen)
    endforeach()
  endif()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(rm_check_core_targets)
  foreach(target IN LISTS RM_CORE_TARGETS)
    if(TARGET ${target})
      set(links "")
      rm_collect_links(${target} links)
      if("Qt6::Widgets" IN_LIST links)
        message(FATAL_ERROR "${target} is a core target and must not link Qt6::Widgets")
      endif()
    endif()
  endforeach()
endfunction()
