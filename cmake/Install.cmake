# What `cmake --install` puts in place (GNUInstallDirs): the three programs, the desktop entry, the
# icon in the hicolor theme, the AppStream metainfo and the manual pages; and the Debian package
# `cpack -G DEB` builds from the same rules.

# The desktop's name for the program (desktop entry, icon, metainfo), and the date of the release
# named by the project's version.
set(RM_APP_ID com.tavobroadcast.rm7300adm)
set(RM_RELEASE_DATE 2026-12-13)

foreach(program rm7300adm rm7300ctl rm7300sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET rm7300adm)
  target_compile_definitions(rm7300adm PRIVATE RM_APP_ID="${RM_APP_ID}")
endif()

set(RM_DESKTOP_FILE ${CMAKE_BINARY_DIR}/desktop/${RM_APP_ID}.desktop)
set(RM_METAINFO_FILE ${CMAKE_BINARY_DIR}/desktop/${RM_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/rm7300adm.desktop.in ${RM_DESKTOP_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/rm7300adm.metainfo.xml.in ${RM_METAINFO_FILE} @ONLY)
install(FILES ${RM_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${RM_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon, drawn by the program's own artwork code.
set(rm_icon_dir ${CMAKE_BINARY_DIR}/icons)
set(rm_icon_files "")
foreach(side 16 22 24 32 48 64 128 256)
  list(APPEND rm_icon_files ${rm_icon_dir}/hicolor/${side}x${side}/apps/${RM_APP_ID}.png)
endforeach()
if(TARGET Qt6::Svg)
  list(APPEND rm_icon_files ${rm_icon_dir}/hicolor/scalable/apps/${RM_APP_ID}.svg)
endif()
add_custom_command(OUTPUT ${rm_icon_files}
  COMMAND rm_artwork_export icons ${rm_icon_dir} ${RM_APP_ID}
  DEPENDS rm_artwork_export
  COMMENT "Drawing the application icon"
  VERBATIM)
add_custom_target(rm_icons ALL DEPENDS ${rm_icon_files})
foreach(file IN LISTS rm_icon_files)
  file(RELATIVE_PATH rel ${rm_icon_dir} ${file})
  get_filename_component(rel_dir ${rel} DIRECTORY)
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/${rel_dir})
endforeach()

# Manual pages made from each program's --help and --version. The program is run by its bare name,
# found on PATH, so that its usage line does not name the build folder.
find_program(RM_HELP2MAN help2man)
find_program(RM_GZIP gzip)
if(RM_HELP2MAN AND RM_GZIP)
  set(rm_man_rm7300adm "administration console for RM7300 radio-monitoring receivers")
  set(rm_man_rm7300ctl "command-line companion of the RM7300 administration console")
  set(rm_man_rm7300sim "simulator of the RM7300 administration server and receivers")
  set(rm_man_files "")
  foreach(program rm7300adm rm7300ctl rm7300sim)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${program}>:$ENV{PATH}" QT_QPA_PLATFORM=offscreen
              ${RM_HELP2MAN} --no-info --section=1 --name=${rm_man_${program}} --output=${page} ${program}
      COMMAND ${RM_GZIP} -9 -n -f ${page}
      DEPENDS ${program}
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND rm_man_files ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(rm_manpages ALL DEPENDS ${rm_man_files})
else()
  message(STATUS "help2man not found: no manual pages (scripts/install-deps installs it)")
endif()

# The desktop's own checkers must accept what is installed.
if(RM_BUILD_TESTS)
  find_program(RM_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(RM_APPSTREAMCLI appstreamcli)
  if(RM_DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_valid COMMAND ${RM_DESKTOP_FILE_VALIDATE} ${RM_DESKTOP_FILE})
  endif()
  if(RM_APPSTREAMCLI)
    add_test(NAME metainfo_valid COMMAND ${RM_APPSTREAMCLI} validate --no-net --pedantic ${RM_METAINFO_FILE})
  endif()
endif()

# The Debian package. Its dependencies are worked out from the binaries (dpkg-shlibdeps); the
# plugins the programs load at run time are named here, since no binary links them.
set(RM_PACKAGE_MAINTAINER "Tavo Broadcast Ltd. <rm7300adm@tavobroadcast.com>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rm7300adm)
set(CPACK_PACKAGE_VENDOR "Tavo Broadcast Ltd.")
set(CPACK_PACKAGE_CONTACT "${RM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "administration console for RM7300 radio-monitoring receivers")
set(CPACK_PACKAGE_DESCRIPTION
    "The console keeps the database of the central administration server of a network of RM7300 FM "
    "radio-monitoring receivers (users, devices, groups, access rules, rule templates), opens a direct "
    "session to one receiver to read, edit and write back its settings, and places device groups on a map. "
    "The package also holds rm7300ctl, a command-line companion, and rm7300sim, a simulator of the "
    "administration server and of receivers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libmagickcore-6.q16-6-extra")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, fonts-dejavu-core")
include(CPack)
