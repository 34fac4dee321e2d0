# Installing Chromvis: cmake --install <build> [--prefix <dir>].
#
#   <prefix>/lib/chromvis/chromvis, chromvis-help, chromvis.hlp   the program directory
#   <prefix>/bin/chromvis -> ../lib/chromvis/chromvis             what PATH finds
#   <prefix>/share/applications, icons/hicolor, metainfo          the desktop's view of it
#
# The program looks for the viewer and the help file beside its own executable, found through
# /proc/self/exe, so the three stay together in one directory and bin/ only holds a link.

include(GNUInstallDirs)

set(CHROMVIS_APP_ID com.example.Chromvis)
set(CHROMVIS_INSTALL_PROGRAMDIR lib/chromvis CACHE STRING
  "Directory under the prefix for the program, its help viewer and its help file")

install(TARGETS chromvis chromvis-help
  RUNTIME DESTINATION ${CHROMVIS_INSTALL_PROGRAMDIR})
install(FILES ${PROJECT_BINARY_DIR}/chromvis.hlp
  DESTINATION ${CHROMVIS_INSTALL_PROGRAMDIR})

# Both link only to libraries in the system's own directories: no run path of Qt's default
# ($ORIGIN/../lib...) in the installed files.
set_target_properties(chromvis chromvis-help PROPERTIES INSTALL_RPATH "")

# The link in bin/, relative so that the tree can be moved or packaged. Made in the build tree
# and installed as a link.
if(IS_ABSOLUTE "${CHROMVIS_INSTALL_PROGRAMDIR}")
  set(chromvis_programdir_full "${CHROMVIS_INSTALL_PROGRAMDIR}")
else()
  set(chromvis_programdir_full "${CMAKE_INSTALL_PREFIX}/${CHROMVIS_INSTALL_PROGRAMDIR}")
endif()
file(RELATIVE_PATH chromvis_link_target "${CMAKE_INSTALL_FULL_BINDIR}" "${chromvis_programdir_full}/chromvis")
set(chromvis_link "${PROJECT_BINARY_DIR}/install-link/chromvis")
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/install-link")
file(CREATE_LINK "${chromvis_link_target}" "${chromvis_link}" SYMBOLIC)
install(FILES "${chromvis_link}" DESTINATION ${CMAKE_INSTALL_BINDIR})

# Desktop entry, AppStream metadata, icons.
set(chromvis_desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${chromvis_desktop_dir}/${CHROMVIS_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${chromvis_desktop_dir}/${CHROMVIS_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# The renders of resources/CMakeLists.txt, and the drawing they are made from.
set(chromvis_pictures ${PROJECT_BINARY_DIR}/resources/pictures)
foreach(size_and_file IN ITEMS 32:palette-icon 48:palette-icon-48 128:palette-icon-128 256:palette-icon-256)
  string(REPLACE ":" ";" size_and_file "${size_and_file}")
  list(GET size_and_file 0 size)
  list(GET size_and_file 1 file)
  install(FILES ${chromvis_pictures}/${file}.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${CHROMVIS_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/pictures/palette-icon.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
  RENAME ${CHROMVIS_APP_ID}.svg)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/chromvis
  RENAME copyright)
