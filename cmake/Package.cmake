# The Debian package: scripts/package.sh <outdir>  ->  <outdir>/chromvis_1.1_amd64.deb
# It holds what cmake/Install.cmake installs, under /usr, stripped. The script builds with
# Debian's hardening flags; a plain cpack -G DEB in any build tree makes the same layout.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chromvis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tamiro-Software")
set(CPACK_PACKAGE_CONTACT "Tamiro-Software <team@chromvis.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://chromvis.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Farbumrechner RGB/HTML für Webautoren - color converter for web authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long text under the summary; CPack indents it and marks the empty line as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Chromvis rechnet eine Farbe zwischen ihren drei Dezimalwerten (Rot, Grün,
Blau, je 0 bis 255) und dem HTML-Farbcode um, zeigt sie in einer Vorschau,
bietet die 216 websicheren Farben in einer Palette an und hat eine eigene
Hilfe.

Chromvis converts a color between its three decimal components and the
HTML color code, shows it in a preview, offers the 216 web-safe colors in
a palette and comes with its own help. Its user interface is German.")
# The libraries come from dpkg-shlibdeps; Liberation Sans stands in for the Arial the windows ask for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# Without Qt's German texts the text boxes' context menu is English; Wayland needs Qt's plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")

include(CPack)
