# Installs Cuili as a Debian desktop application (programs, menu entry, icons,
# manual pages) and packages it: `cpack -G DEB` in a build folder.
include(GNUInstallDirs)

set(cuili_desktop ${PROJECT_SOURCE_DIR}/desktop)
set(cuili_icon_sizes 16 22 24 32 48 64 128 256)

# The window icon is compiled in, so the client needs no installed file to show it.
target_sources(cuili PRIVATE ${cuili_desktop}/icons.qrc)

install(TARGETS cuili cuili-admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${cuili_desktop}/cuili.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${cuili_desktop}/icons/cuili.svg DESTINATION ${icon_dir}/scalable/apps)
foreach(size IN LISTS cuili_icon_sizes)
  install(FILES ${cuili_desktop}/icons/cuili-${size}.png
          DESTINATION ${icon_dir}/${size}x${size}/apps RENAME cuili.png)
endforeach()

# Manual pages carry the version and are gzipped, as Debian installs them.
set(man_pages)
foreach(page IN ITEMS cuili cuili-admin)
  set(page_file ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1)
  configure_file(${cuili_desktop}/${page}.1.in ${page_file} @ONLY)
  add_custom_command(OUTPUT ${page_file}.gz
                     COMMAND gzip -9 -n -f -k ${page_file}
                     DEPENDS ${page_file} VERBATIM)
  list(APPEND man_pages ${page_file}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What software centres show (AppStream), and what Debian asks of every package
# in its documentation folder: the machine-readable copyright and the changelog.
install(FILES ${cuili_desktop}/invalid.cuili.cuili.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND gzip -9 -n -c ${cuili_desktop}/changelog.Debian > ${changelog}
                   DEPENDS ${cuili_desktop}/changelog.Debian VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog})
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/cuili)
install(FILES ${cuili_desktop}/copyright ${changelog} DESTINATION ${doc_dir})
install(FILES ${cuili_desktop}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME cuili)

# The Debian package. dpkg-shlibdeps finds the libraries the programs link (Qt,
# libsodium, the C++ runtime); what is loaded at run time is listed by hand: the
# SQL drivers are Qt plugins, the report and window fonts are named faces, and
# Qt's own texts come from its Traditional Chinese translations.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cuili)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Cuili")
set(CPACK_PACKAGE_CONTACT "Cuili developers <dev@cuili.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "course rules of teacher-education programs (翠籬)")
set(CPACK_PACKAGE_DESCRIPTION
    "Cuili (翠籬) is the desktop client with which a university's curriculum-affairs
office and its department users maintain the course rules of teacher-education
programs, one rule year at a time, and print each rule's summary. It keeps its
data in an embedded SQLite database or on a PostgreSQL server; cuili-admin
creates the database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, fonts-noto-cjk, fonts-arphic-ukai, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
