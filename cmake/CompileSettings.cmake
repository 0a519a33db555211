# One interface target carries the warnings and Qt defines every target of ours compiles with.
add_library(rm_settings INTERFACE)
target_compile_options(rm_settings INTERFACE
  -Wall -Wextra -pedantic -Wnon-virtual-dtor -Wold-style-cast)
target_compile_definitions(rm_settings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_FOREACH
  RM_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  RM_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  RM_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  RM_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})
if(RM_WERROR)
  target_compile_options(rm_settings INTERFACE -Werror)
  target_compile_definitions(rm_settings INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(RM_SANITIZE)
  target_compile_options(rm_settings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(rm_settings INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz configuration (clang, -DRM_BUILD_FUZZ=ON): every target of ours carries libFuzzer's
# coverage counters and the sanitizers, so that a fuzz target sees the branches of the parser it
# feeds and not only its own entry file. The tests built alongside run under the sanitizers too.
if(RM_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(rm_settings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(rm_settings INTERFACE -fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/BuildSpeed.cmake)
