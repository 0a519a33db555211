# The message catalogue behind Translate: the template rm7300adm.pot is extracted from the sources
# at build time, and every resources/po/<language>.po is compiled into rm7300adm.mo beside the
# program (locale/<language>/LC_MESSAGES, where the build tree's program finds it) and installed
# below share/locale.
find_program(RM_XGETTEXT xgettext)
find_program(RM_MSGFMT msgfmt)
find_program(RM_MSGCMP msgcmp)
if(NOT RM_XGETTEXT OR NOT RM_MSGFMT)
  message(STATUS "gettext tools not found: no message catalogues (scripts/install-deps installs them)")
  return()
endif()

file(GLOB_RECURSE rm_tr_sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
list(SORT rm_tr_sources)
list(JOIN rm_tr_sources "\n" rm_tr_list)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/po/sources.txt CONTENT "${rm_tr_list}\n")
set(RM_POT ${CMAKE_BINARY_DIR}/po/rm7300adm.pot)
list(TRANSFORM rm_tr_sources PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE rm_tr_depends)
add_custom_command(OUTPUT ${RM_POT}
  COMMAND ${RM_XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=Translate --keyword=RM_TRANSLATABLE
          --package-name=rm7300adm --package-version=${PROJECT_VERSION} --add-comments=Translators:
          --files-from=${CMAKE_BINARY_DIR}/po/sources.txt --output=${RM_POT}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS ${rm_tr_depends} ${CMAKE_BINARY_DIR}/po/sources.txt
  COMMENT "Extracting the message template rm7300adm.pot"
  VERBATIM)

file(GLOB rm_po_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/po/*.po)
set(rm_mo_files "")
foreach(po IN LISTS rm_po_files)
  get_filename_component(lang ${po} NAME_WE)
  set(mo ${CMAKE_BINARY_DIR}/src/locale/${lang}/LC_MESSAGES/rm7300adm.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/src/locale/${lang}/LC_MESSAGES
    COMMAND ${RM_MSGFMT} --check --output-file=${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${lang} message catalogue"
    VERBATIM)
  list(APPEND rm_mo_files ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
  # Every text of the catalogue must still be one the sources translate.
  if(RM_MSGCMP AND RM_BUILD_TESTS)
    add_test(NAME catalogue_${lang}_matches_sources
      COMMAND ${RM_MSGCMP} --use-untranslated ${RM_POT} ${po})
    # ... and every text the sources translate has its line, translated and not fuzzy.
    add_test(NAME catalogue_${lang}_complete COMMAND ${RM_MSGCMP} ${po} ${RM_POT})
  endif()
endforeach()
add_custom_target(rm_catalogues ALL DEPENDS ${RM_POT} ${rm_mo_files})
set(RM_LOCALE_BUILD_DIR ${CMAKE_BINARY_DIR}/src/locale)
