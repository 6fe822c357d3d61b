# What `cmake --install` puts where a Debian user expects it (GNUInstallDirs, honouring
# CMAKE_INSTALL_PREFIX and DESTDIR): the libraries with soname and version, the headers a game
# includes, the programs, a CMake package (find_package(Zentravo) -> Zentravo::zentravo) and a
# pkg-config file (zentravo.pc).
include(CMakePackageConfigHelpers)

set(ZENTRAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zentravo)

# An installed program finds the libraries relative to itself, wherever the tree is unpacked.
function(zentravo_install_rpath target dir)
    file(RELATIVE_PATH to_lib ${CMAKE_INSTALL_PREFIX}/${dir} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_lib}")
endfunction()

set_target_properties(zentravo platform PROPERTIES VERSION ${PROJECT_VERSION}
                      SOVERSION ${PROJECT_VERSION_MAJOR})
zentravo_install_rpath(tindrel ${CMAKE_INSTALL_BINDIR})
zentravo_install_rpath(brisvel ${CMAKE_INSTALL_BINDIR})
zentravo_install_rpath(platformctl ${CMAKE_INSTALL_BINDIR})
zentravo_install_rpath(kavrith ${ZENTRAVO_SERVER_DIR})

install(TARGETS zentravo platform platform_headers EXPORT ZentravoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development)
install(TARGETS tindrel brisvel platformctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS kavrith RUNTIME DESTINATION ${ZENTRAVO_SERVER_DIR} COMPONENT runtime)

# The headers a game includes (cmake/GameHeaders.cmake).
install(FILES ${ZENTRAVO_LIBRARY_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)
install(FILES ${ZENTRAVO_PLATFORM_HEADERS}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${ZENTRAVO_PLATFORM_INCLUDE_SUBDIR}/platform
        COMPONENT development)

install(EXPORT ZentravoTargets NAMESPACE Zentravo:: DESTINATION ${ZENTRAVO_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZentravoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ZentravoConfig.cmake
                              INSTALL_DESTINATION ${ZENTRAVO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZentravoConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZentravoConfig.cmake
              ${PROJECT_BINARY_DIR}/ZentravoConfigVersion.cmake
        DESTINATION ${ZENTRAVO_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds its prefix from where it lies, so a tree installed with DESTDIR or
# --prefix, or moved, still gives the right paths.
set(ZENTRAVO_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ZENTRAVO_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${ZENTRAVO_PC_DIR}
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ZENTRAVO_PC_TO_PREFIX "${ZENTRAVO_PC_TO_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
        set(ZENTRAVO_PC_${dir} ${CMAKE_INSTALL_${dir}})
    else()
        set(ZENTRAVO_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zentravo.pc.in ${PROJECT_BINARY_DIR}/zentravo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zentravo.pc DESTINATION ${ZENTRAVO_PC_DIR}
        COMPONENT development)
