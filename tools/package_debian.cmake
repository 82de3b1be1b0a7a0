# Run by CPack (CPACK_PRE_BUILD_SCRIPTS, tools/package.cmake) on the folder
# it installed into, before the files are packed: what Debian asks of every
# package beyond the files themselves.
#  - the copyright file, in Debian's machine-readable form, with the text of
#    LICENSE (Debian calls the MIT licence "Expat");
#  - the changelog of a package that is its own upstream (changelog.gz);
#  - the manual pages compressed, as man finds them;
#  - the programs in /usr/games, where Debian keeps a game and its tools
#    (the default world stays in /usr/share/tilecast, which tilecast finds
#    from there as it does from /usr/bin).
# Compressed with gzip -n, so no file name or time goes into the files.
set(_usr ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(_doc ${_usr}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${_doc})

file(READ ${CPACK_TILECAST_LICENSE} _licence)
string(STRIP "${_licence}" _licence)
# Each line of the text one space in; an empty line is a lone " .".
string(REGEX REPLACE "\n\n" "\n.\n" _licence "${_licence}")
string(REGEX REPLACE "\n" "\n " _licence "${_licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${_licence}")
file(WRITE ${_doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${CMAKE_MATCH_1}
License: Expat
 ${_licence}
")

execute_process(COMMAND date -u -R -d "${CPACK_TILECAST_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE _when OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${_doc}/changelog
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${_when}
")

file(RENAME ${_usr}/bin ${_usr}/games)

file(GLOB _pages ${_usr}/share/man/man*/*)
list(FILTER _pages EXCLUDE REGEX "\\.gz$")
foreach(f ${_doc}/changelog ${_pages})
  execute_process(COMMAND gzip -9nf ${f} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(CHMOD ${_doc}/copyright ${_doc}/changelog.gz PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
