# The desktop: manual pages, the desktop entry and the icon, installed under the prefix; the
# Debian package built with `cpack -G DEB` from the build directory, its Depends taken from the
# shared libraries the programs load.
include(GNUInstallDirs)

# Manual pages, compressed as Debian keeps them; kelmo1's page is kelmo's.
set(KELMO_MAN ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${KELMO_MAN})
set(man_pages)
foreach(page IN ITEMS kelmo prn2png kelmo-export)
  add_custom_command(
    OUTPUT ${KELMO_MAN}/${page}.1.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/man/${page}.1 > ${KELMO_MAN}/${page}.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/data/man/${page}.1)
  list(APPEND man_pages ${KELMO_MAN}/${page}.1.gz)
endforeach()
file(CREATE_LINK kelmo.1.gz ${KELMO_MAN}/kelmo1.1.gz SYMBOLIC)
add_custom_target(kelmo_man ALL DEPENDS ${man_pages})
install(FILES ${man_pages} ${KELMO_MAN}/kelmo1.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES data/desktop/kelmo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/desktop/kelmo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/desktop/kelmo-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME kelmo.png)
install(FILES data/desktop/kelmo-128.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME kelmo.png)

# The package's documents: the copyright file and the changelog, compressed.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/package/changelog > ${CMAKE_BINARY_DIR}/package/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/package/changelog)
add_custom_target(kelmo_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES data/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelmo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kelmo developers <kelmo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the copper artwork of two-sided PCBs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelmo places pads on a millimetre or inch grid, draws tracks on either side\n\
of the board, groups pads into details and saves the scheme as three binary\n\
record files. It prints a 300 dpi PCL raster job (prn2png shows one as a PNG\n\
picture), and kelmo-export writes Gerber and Excellon files, full-size artwork\n\
as PDF, SVG or PNG, and a design-check report.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libzip is loaded by its soname when a zip is written, so the linker's list does not name it:
# the package that holds the library does.
get_filename_component(libzip_real ${KELMO_LIBZIP_FILE} REALPATH)
execute_process(COMMAND dpkg-query -S ${libzip_real} OUTPUT_VARIABLE libzip_owner ERROR_QUIET)
string(REGEX MATCH "^[^:,]+" libzip_package "${libzip_owner}")
if(NOT libzip_package)
  string(REGEX REPLACE "^lib(.*)\\.so\\.([0-9]+)$" "lib\\1\\2" libzip_package "${KELMO_LIBZIP_SONAME}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${libzip_package}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME kelmo)  # replaced by DEB-DEFAULT for the .deb itself
include(CPack)

# The package built, checked by lintian and installed into a scratch Debian root (normal build only:
# the package is made from it).
if(KELMO_TESTS AND NOT KELMO_SANITIZE)
  add_test(NAME Package.DebBuildsPassesLintianAndInstallsWithApt
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/deb_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(Package.DebBuildsPassesLintianAndInstallsWithApt PROPERTIES
                       SKIP_RETURN_CODE 77 TIMEOUT 1200)
endif()
