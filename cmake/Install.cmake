# Installing Chromvis: cmake --install <build> [--prefix <dir>] [--strip].
#
#   <prefix>/lib/chromvis/chromvis, chromvis-help                 the program directory
#   <prefix>/lib/chromvis/chromvis.hlp -> ../../share/chromvis/chromvis.hlp
#   <prefix>/share/chromvis/chromvis.hlp                          the help file
#   <prefix>/bin/chromvis -> ../lib/chromvis/chromvis             what PATH finds
#   <prefix>/share/applications, icons/hicolor, metainfo          the desktop's view of it
#   <prefix>/share/man/man1, man/de/man1, doc/chromvis            manual pages, licence
#
# The program looks for the viewer and the help file beside its own executable, found through
# /proc/self/exe. The help file is the same on every architecture, so it lives under share/
# and the program directory holds a relative link to it; bin/ holds a link to the program.

include(GNUInstallDirs)

set(CHROMVIS_APP_ID com.example.Chromvis)
set(CHROMVIS_INSTALL_PROGRAMDIR lib/chromvis CACHE STRING
  "Directory under the prefix for the program and its help viewer")
set(CHROMVIS_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/chromvis CACHE STRING
  "Directory under the prefix for the help file")

install(TARGETS chromvis chromvis-help
  RUNTIME DESTINATION ${CHROMVIS_INSTALL_PROGRAMDIR})
install(FILES ${PROJECT_BINARY_DIR}/chromvis.hlp
  DESTINATION ${CHROMVIS_INSTALL_DATADIR})

# Both link only to libraries in the system's own directories: no run path of Qt's default
# ($ORIGIN/../lib...) in the installed files.
set_target_properties(chromvis chromvis-help PROPERTIES INSTALL_RPATH "")

# The links, relative so that the tree can be moved or packaged. Made in the build tree and
# installed as links.
foreach(dir IN ITEMS PROGRAMDIR DATADIR)
  if(IS_ABSOLUTE "${CHROMVIS_INSTALL_${dir}}")
    set(chromvis_${dir}_full "${CHROMVIS_INSTALL_${dir}}")
  else()
    set(chromvis_${dir}_full "${CMAKE_INSTALL_PREFIX}/${CHROMVIS_INSTALL_${dir}}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/install-link/bin" "${PROJECT_BINARY_DIR}/install-link/program")

file(RELATIVE_PATH chromvis_link_target "${CMAKE_INSTALL_FULL_BINDIR}" "${chromvis_PROGRAMDIR_full}/chromvis")
file(CREATE_LINK "${chromvis_link_target}" "${PROJECT_BINARY_DIR}/install-link/bin/chromvis" SYMBOLIC)
install(FILES "${PROJECT_BINARY_DIR}/install-link/bin/chromvis" DESTINATION ${CMAKE_INSTALL_BINDIR})

file(RELATIVE_PATH chromvis_link_target "${chromvis_PROGRAMDIR_full}" "${chromvis_DATADIR_full}/chromvis.hlp")
file(CREATE_LINK "${chromvis_link_target}" "${PROJECT_BINARY_DIR}/install-link/program/chromvis.hlp" SYMBOLIC)
install(FILES "${PROJECT_BINARY_DIR}/install-link/program/chromvis.hlp"
  DESTINATION ${CHROMVIS_INSTALL_PROGRAMDIR})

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

# Manual pages, compressed as Debian wants them: gzip -9, no name or time stamp in the header,
# so that the same sources give the same bytes.
set(chromvis_docs_out ${PROJECT_BINARY_DIR}/docs)
set(chromvis_docs "")
foreach(source_and_out IN ITEMS man/chromvis.1:man/man1/chromvis.1 man/de/chromvis.1:man/de/man1/chromvis.1)
  string(REPLACE ":" ";" source_and_out "${source_and_out}")
  list(GET source_and_out 0 source)
  list(GET source_and_out 1 out)
  set(out ${chromvis_docs_out}/${out})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/${source} ${out}
    COMMAND gzip -9nf ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
  list(APPEND chromvis_docs ${out}.gz)
endforeach()
add_custom_target(chromvis_docs ALL DEPENDS ${chromvis_docs})
install(FILES ${chromvis_docs_out}/man/man1/chromvis.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${chromvis_docs_out}/man/de/man1/chromvis.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/chromvis
  RENAME copyright)
