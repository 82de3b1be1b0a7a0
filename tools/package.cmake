# The Debian package (make package): CPack installs what cmake --install
# installs into a folder of its own with the prefix /usr, and packs it as
# tilecast_VERSION_ARCH.deb. tools/package_debian.cmake then adds what Debian
# asks of every package (the copyright file, a changelog, compressed manual
# pages) before the files are packed.
set(TILECAST_PACKAGE_CONTACT "the tilecast developers <tilecast@example.invalid>"
    CACHE STRING "The Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilecast)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the tilecast developers")
set(CPACK_PACKAGE_CONTACT ${TILECAST_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "first-person tile world renderer in the style of the early-1990s PC")
# The summary is the first line of Debian's description, this the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tilecast walks a 64x64 tile world in first person (one ray per screen column,
textured and see-through walls, a textured floor and ceiling, distance shading
and sprites), shows the same world from above with pan and zoom, and views
sector maps in the version-7 MAP layout with a recursive portal column caster.
Everything is drawn at 320x200 in 256 colours and shown sharp at 4:3 in a
window, in a terminal, or headless into PNG files.

The package holds the program with its own default world, tilecast-world,
which compiles a world plan into the files of a world, and tilecast-pcx, which
turns pictures into textures.")
# The libraries the programs link come from dpkg-shlibdeps. SDL2 is opened
# only when a window is (platform/pf_sdl.cpp), so no tool can see it: the
# functions the window binds are all there since SDL 2.0.5.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.5)")
set(CPACK_STRIP_FILES ON)
# What the Debian step needs to know (CPack hands every CPACK_ variable on).
set(CPACK_TILECAST_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_TILECAST_RELEASE_DATE ${TILECAST_RELEASE_DATE})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_debian.cmake)
include(CPack)
