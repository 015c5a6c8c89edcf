# Install rules, desktop entry, icon, metainfo and the Debian package.
# `cmake --install build --prefix DIR` gives a tree that runs from DIR:
# the executable finds its own files in ../share/quindora.
include(GNUInstallDirs)

set(desktop_src ${PROJECT_SOURCE_DIR}/resources/desktop)
set(desktop_out ${PROJECT_BINARY_DIR}/desktop)
configure_file(${desktop_src}/quindora.desktop.in ${desktop_out}/${QUINDORA_APP_ID}.desktop @ONLY)
configure_file(${desktop_src}/quindora.metainfo.xml.in ${desktop_out}/${QUINDORA_APP_ID}.metainfo.xml @ONLY)
configure_file(${desktop_src}/quindora-notifica.desktop.in ${desktop_out}/quindora-notifica.desktop @ONLY)

install(TARGETS quindora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The guide, the chime and the factory password file, copied into an
# archive folder that has none (Application::prepareArchiveFolder).
install(FILES
  ${PROJECT_SOURCE_DIR}/resources/shipped/Avviso.mp3
  ${PROJECT_SOURCE_DIR}/resources/shipped/Guida.pdf
  ${PROJECT_SOURCE_DIR}/resources/shipped/unins000.dll
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quindora)
install(FILES ${desktop_out}/${QUINDORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_out}/${QUINDORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quindora.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QUINDORA_APP_ID}.svg)
# Rendered from the same SVG by tools/make-app-icons.sh.
foreach(size IN ITEMS 16 24 32 48 64 128 256)
  install(FILES ${desktop_src}/icons/quindora-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${QUINDORA_APP_ID}.png)
endforeach()

# The system setting naming the shared archive folder: /etc/quindora.conf
# for the /usr prefix of the package, DIR/etc for any other prefix, worked
# out when installing so that the package's prefix counts.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(quindora_etc /etc)
  else()
    set(quindora_etc \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}\")
  endif()
  file(INSTALL \"${desktop_src}/quindora.conf\" DESTINATION \"\${quindora_etc}\")
  file(INSTALL \"${desktop_out}/quindora-notifica.desktop\" DESTINATION \"\${quindora_etc}/xdg/autostart\")
")

# The daily reminders by e-mail: a timer and its service, where systemd
# looks for the units of packages.
install(FILES
  ${PROJECT_SOURCE_DIR}/resources/systemd/quindora-promemoria.service
  ${PROJECT_SOURCE_DIR}/resources/systemd/quindora-promemoria.timer
  DESTINATION lib/systemd/system)
# bash quindora.sh package -> build/quindora_<version>_amd64.deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quindora)
set(CPACK_PACKAGE_CONTACT "Quindora <assistenza@quindora.it>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gestione del parco automezzi aziendale")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Schede dei veicoli con foto, documenti e scadenze di legge, conducenti,
viaggi con i rifornimenti, ingressi e uscite dei veicoli, scadenzario delle
manutenzioni e manutenzioni a chilometraggio, riepiloghi dei consumi.

Gli archivi stanno nella cartella indicata da /etc/quindora.conf
(/var/lib/quindora), condivisa dai membri del gruppo quindora.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.quindora.it)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Installed under /usr through DESTDIR, so that the setting lands in /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not say: the chime's decoders and sound output,
# the fonts the forms name, Qt's Italian texts and picture formats, and
# addgroup for the maintainer script.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-alsa | gstreamer1.0-pulseaudio, fonts-dejavu-core, fonts-liberation2, qt6-translations-l10n, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/resources/debian/postinst
  ${PROJECT_SOURCE_DIR}/resources/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
