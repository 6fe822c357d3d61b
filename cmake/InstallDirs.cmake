# Where `cmake --install` puts things (GNUInstallDirs, so CMAKE_INSTALL_PREFIX and the usual
# CMAKE_INSTALL_*DIR settings hold). The server is a helper the library starts, not a command a
# user types: it goes to libexec/zentravo/. The library finds it there relative to its own file,
# through ZENTRAVO_SERVER_FROM_LIBRARY.
include(GNUInstallDirs)
set(ZENTRAVO_SERVER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zentravo)
file(RELATIVE_PATH ZENTRAVO_SERVER_FROM_LIBRARY ${CMAKE_INSTALL_FULL_LIBDIR}
     ${CMAKE_INSTALL_PREFIX}/${ZENTRAVO_SERVER_DIR})
