# The Debian package: `cpack -G DEB` in the build folder (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lissajous)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "lissajous maintainers <maintainers@users.noreply.c-seed-0d96182c.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # lissajous_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries that the binary really uses, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive demonstration that draws Lissajous figures")
# The extended description; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Draws the curve traced by a point whose horizontal position is the sine of
one angle and whose vertical position is the sine of another angle that
turns a chosen number of times as fast, from a chosen phase difference.

The program asks for the frequency ratio, the initial phase and the
colour-change period in an 80x25 text screen (or takes them as options),
then draws the figure without end in a 320x200 picture with 256 colours,
with keys for four speeds. It runs in an SDL window or full screen in a
terminal.")
include(CPack)
