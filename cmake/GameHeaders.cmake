# The headers a game includes, and where `cmake --install` puts them: zentravo.h at the top of
# the include folder, the platform's window headers (WinPostMsg and the window messages) in
# zentravo/platform/ below it, so that the platform's generic folder name stays out of the
# shared include folder. Each compiles alone as C11 and as C++ (tests/headers checks it).
set(ZENTRAVO_LIBRARY_HEADERS ${PROJECT_SOURCE_DIR}/library/include/zentravo.h)
set(ZENTRAVO_PLATFORM_INCLUDE_SUBDIR zentravo)
set(ZENTRAVO_PLATFORM_HEADERS)
foreach(header pm.h pm_dialogs.h gpi.h os2def.h errors.h export.h)
    list(APPEND ZENTRAVO_PLATFORM_HEADERS ${PROJECT_SOURCE_DIR}/platform/include/platform/${header})
endforeach()
