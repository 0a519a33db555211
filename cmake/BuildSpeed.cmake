# What makes a build of ours faster without changing what it builds or tests:
# - the Qt headers most files include, precompiled once per build and shared by every target of
#   ours (RM_PCH): parsing them was most of each file's compile time;
# - lld instead of ld.bfd (RM_USE_LLD), several times faster on the tests' debug information;
# - the debug information's level (RM_DEBUG_INFO): `full` keeps RelWithDebInfo's -g, `lines`
#   (what scripts/test gives a new tree) keeps backtraces and sanitizer reports with file and line
#   and drops what a debugger needs to show variables.
# Included by CompileSettings.cmake after rm_settings exists.

option(RM_PCH "Precompile the common Qt headers once and share them between all targets" ON)
option(RM_USE_LLD "Link with lld when it is installed" ON)
set(RM_DEBUG_INFO full CACHE STRING "Debug information: full (-g), lines (file and line only) or none")
set_property(CACHE RM_DEBUG_INFO PROPERTY STRINGS full lines none)

if(RM_DEBUG_INFO STREQUAL "lines")
  # After the build type's -g, so that this level wins.
  target_compile_options(rm_settings INTERFACE -g1)
elseif(RM_DEBUG_INFO STREQUAL "none")
  target_compile_options(rm_settings INTERFACE -g0)
elseif(NOT RM_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "RM_DEBUG_INFO must be full, lines or none, not ${RM_DEBUG_INFO}")
endif()

if(RM_USE_LLD)
  find_program(RM_LLD NAMES ld.lld)
  if(RM_LLD)
    target_link_options(rm_settings INTERFACE -fuse-ld=lld)
  else()
    message(STATUS "lld not found: linking with the default linker (scripts/install-deps installs lld)")
  endif()
endif()

# The shared precompiled headers: one for the targets without widgets (Qt Core and the standard
# library), one for those with (also Qt Gui and Qt Widgets), so that no target sees declarations of
# a library it does not link. Qt Test stays out: its headers test per-target macros
# (QT_TESTCASE_BUILDDIR), which would make the header unusable for all but one test.
set(RM_PCH_CORE_HEADERS
  <algorithm> <array> <functional> <memory> <optional> <vector>
  <QByteArray> <QByteArrayView> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash>
  <QList> <QLocale> <QObject> <QPointer> <QString> <QStringList> <QTextStream> <QTimer> <QtEndian>)
set(RM_PCH_WIDGETS_HEADERS
  <QAction> <QApplication> <QCheckBox> <QDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter>
  <QPushButton> <QSpinBox> <QTabWidget> <QVBoxLayout> <QWidget>)

# Every target in the folder and below it.
function(rm_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    rm_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(rm_add_pch_target name)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/${name}.cpp CONTENT "// The precompiled headers' own object.\n")
  add_library(${name} STATIC ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE ${ARGN} rm_settings)
  # A compiler cache can keep clang's header only when it holds no time stamps of its headers.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# Runs once every folder is read: targets that link rm_settings (ours) reuse one of the two headers.
# A header is used only where it was compiled with the same options: a target whose libraries add
# options of their own (ImageMagick's -fopenmp on rm_map) keeps to its own includes.
function(rm_share_precompiled_headers)
  if(NOT RM_PCH)
    return()
  endif()
  rm_targets_below(${PROJECT_SOURCE_DIR} targets)
  rm_add_pch_target(rm_pch_core Qt6::Core)
  target_precompile_headers(rm_pch_core PRIVATE ${RM_PCH_CORE_HEADERS})
  rm_add_pch_target(rm_pch_widgets Qt6::Widgets)
  target_precompile_headers(rm_pch_widgets PRIVATE ${RM_PCH_CORE_HEADERS} ${RM_PCH_WIDGETS_HEADERS})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT libs OR NOT "rm_settings" IN_LIST libs)
      continue()
    endif()
    set(own_options FALSE)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "::" AND NOT lib MATCHES "^Qt6::")
        # An imported target made in a folder is not seen from here: count it as one with options.
        if(TARGET ${lib})
          get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
        else()
          set(options unknown)
        endif()
        if(options)
          set(own_options TRUE)
        endif()
      endif()
    endforeach()
    if(own_options)
      continue()
    endif()
    set(links "")
    rm_collect_links(${target} links)
    if("Qt6::Widgets" IN_LIST links)
      target_precompile_headers(${target} REUSE_FROM rm_pch_widgets)
    elseif("Qt6::Core" IN_LIST links)
      target_precompile_headers(${target} REUSE_FROM rm_pch_core)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL rm_share_precompiled_headers)
