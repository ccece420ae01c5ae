# Installing and packaging.
#
# cmake --install lays the application folder out below the prefix, whole,
# because the program finds everything relative to itself:
#   <prefix>/lib/tavro/             tavro, update/, data/, document/, translations/
#   <prefix>/bin/tavro              a link to ../lib/tavro/tavro
#   <prefix>/share/applications/    the desktop entry
#   <prefix>/share/icons/hicolor/   the icon in every size
#   <prefix>/share/metainfo/        the AppStream description
# With the prefix /usr (the Debian package) this is the FHS layout of a
# program with a private folder; with a prefix of its own (/opt/tavro) the
# same tree lives below it.
#
# An installed application folder carries the marker file kInstalledMarker:
# the program then keeps its own files in the user's folders and leaves
# updates to the package manager.

set(TAVRO_INSTALL_APPDIR lib/tavro CACHE STRING "Application folder, relative to the install prefix")
set(TAVRO_DESKTOP_ID org.tavro.tavro)
# The release date the AppStream description gives for this version: set it
# anew with each change of kSoftwareVersion.
set(TAVRO_RELEASE_DATE 2026-01-15)

# The version is the program's own (core/version.h), without its "V".
file(STRINGS ${CMAKE_SOURCE_DIR}/core/version.h version_line REGEX "kSoftwareVersion = \"V[0-9.]+\"")
string(REGEX REPLACE ".*\"V([0-9.]+)\".*" "\\1" TAVRO_PACKAGE_VERSION "${version_line}")
if(NOT TAVRO_PACKAGE_VERSION MATCHES "^[0-9.]+$")
    message(FATAL_ERROR "No version found in core/version.h")
endif()

set(stage ${CMAKE_BINARY_DIR}/install-stage)

# The database as installed: the build's own carries an older version stamp,
# which the program renews at its start; an installed database is read-only,
# so it carries the version from the start.
set(stamped_db ${stage}/tavro.db)
add_custom_command(
    OUTPUT ${stamped_db}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${TAVRO_DB} ${stamped_db}.tmp
    COMMAND ${SQLITE3_EXECUTABLE} ${stamped_db}.tmp
            "UPDATE mapTable SET value = 'V${TAVRO_PACKAGE_VERSION}' WHERE key = 'software_ver'"
    COMMAND ${CMAKE_COMMAND} -E rename ${stamped_db}.tmp ${stamped_db}
    DEPENDS ${TAVRO_DB}
    COMMENT "Stamping the database to install with V${TAVRO_PACKAGE_VERSION}"
    VERBATIM)
add_custom_target(tavro_install_data ALL DEPENDS ${stamped_db})
add_dependencies(tavro_install_data tavro_data)

file(WRITE ${stage}/installed-marker
    "This application folder belongs to the system's package manager: TAVRO keeps\n"
    "its configuration, downloads and lock file in the user's folders and takes\n"
    "its updates from the package manager.\n")
file(CREATE_LINK ../${TAVRO_INSTALL_APPDIR}/tavro ${stage}/tavro-link SYMBOLIC)
file(CREATE_LINK ../${TAVRO_INSTALL_APPDIR}/tavro-cli ${stage}/tavro-cli-link SYMBOLIC)
configure_file(${CMAKE_SOURCE_DIR}/resources/${TAVRO_DESKTOP_ID}.metainfo.xml.in
    ${stage}/${TAVRO_DESKTOP_ID}.metainfo.xml @ONLY)

set(appdir ${TAVRO_INSTALL_APPDIR})
install(TARGETS tavro tavro-cli DESTINATION ${appdir})
install(TARGETS update DESTINATION ${appdir}/update)
install(FILES ${stamped_db} ${CMAKE_SOURCE_DIR}/data/tavro.ini DESTINATION ${appdir}/data)
install(DIRECTORY ${TAVRO_APP_DIR}/document/ DESTINATION ${appdir}/document)
install(FILES ${TAVRO_QM_FILES} DESTINATION ${appdir}/translations)
install(FILES ${stage}/installed-marker DESTINATION ${appdir} RENAME .installed)
install(FILES ${stage}/tavro-link DESTINATION bin RENAME tavro)
install(FILES ${stage}/tavro-cli-link DESTINATION bin RENAME tavro-cli)
install(FILES ${CMAKE_SOURCE_DIR}/resources/${TAVRO_DESKTOP_ID}.desktop DESTINATION share/applications)
install(FILES ${stage}/${TAVRO_DESKTOP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 22 24 32 48 64 128)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/${size}x${size}/${TAVRO_DESKTOP_ID}.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/tavro.png
    DESTINATION share/icons/hicolor/256x256/apps RENAME ${TAVRO_DESKTOP_ID}.png)

# cpack -G DEB in the build folder (or ./build.sh package): the Debian
# package, installed below /usr. Its dependencies are those of the libraries
# the binaries link (dpkg-shlibdeps) plus what the program loads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VENDOR Kelma)
set(CPACK_PACKAGE_VERSION ${TAVRO_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "Kelma <tavro@kelma.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for sub-GHz radio transceiver chips")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "TAVRO turns the settings of a sub-GHz radio transceiver chip, edited on pages
built from a chip database, into a register map. It writes the registers to an
evaluation board over a serial port, reads and writes single registers, and
exports the settings as a C header or a register image file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.kelma.example)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the database driver
# (without it no chip can be read), the toolkit's Chinese texts, and ping for
# the update server probe.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n, iputils-ping")
# The Chinese texts need a font with Chinese characters, which a Chinese
# desktop has anyway.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
