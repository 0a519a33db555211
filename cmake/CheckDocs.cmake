# Every folder and file that CONTRIBUTING.md names in backticks below one of the tree's top folders
# (`src/admin/`, `tools/*/`, `src/admin/RuleRequests.*`, ...) must exist, so that the written map
# of the house follows the tree: a moved or renamed folder fails the configuration until the page
# is mended. Names with a placeholder (`tests/<folder>/`, `src/...`) are left alone.
#
# Included by the top CMakeLists.txt; also runs as a script (the ctest test of this check):
#   cmake -DRM_DOCS_ROOT=<tree> -P cmake/CheckDocs.cmake
function(rm_check_contributing root)
  set(page ${root}/CONTRIBUTING.md)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "${page} is missing")
  endif()
  file(READ ${page} text)
  string(REGEX MATCHALL "`[A-Za-z0-9_.*/-]+`" quoted "${text}")
  set(missing "")
  foreach(item IN LISTS quoted)
    string(REGEX REPLACE "^`(.*)`$" "\\1" name "${item}")
    if(NOT name MATCHES "^(src|tools|tests|bench|fuzz|cmake|scripts|resources|docs)(/|$)" OR name MATCHES "\\.\\.\\.")
      continue()
    endif()
    string(REGEX REPLACE "/$" "" pattern "${name}")
    file(GLOB found LIST_DIRECTORIES true ${root}/${pattern})
    if(NOT found)
      list(APPEND missing ${name})
    endif()
  endforeach()
  if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing ", " names)
    message(FATAL_ERROR "CONTRIBUTING.md names what the tree does not hold: ${names}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  rm_check_contributing(${RM_DOCS_ROOT})
endif()
