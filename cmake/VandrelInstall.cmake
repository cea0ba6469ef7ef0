# Installs the library, both headers, the vandrel command and its man page, a CMake
# package (find_package(Vandrel) gives Vandrel::vandrel), vandrel.pc and the license;
# packs them with CPack: a zip on Windows, a tarball on POSIX.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(VANDREL_INSTALL "Generate the install rules and the packages" ${PROJECT_IS_TOP_LEVEL})
if(NOT VANDREL_INSTALL)
    return()
endif()

set(VANDREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vandrel)

install(TARGETS vandrel EXPORT VandrelTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/vandrel.h ${PROJECT_SOURCE_DIR}/include/vandrel_browsers.h
    ${PROJECT_SOURCE_DIR}/include/vandrel_c.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

if(TARGET vandrel_tool)
    install(TARGETS vandrel_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    if(NOT WIN32)
        install(FILES ${PROJECT_SOURCE_DIR}/docs/vandrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
    endif()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

if(WIN32)
    # The C++ runtime that host and library share, beside the DLL.
    install(FILES ${VANDREL_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

install(EXPORT VandrelTargets NAMESPACE Vandrel:: DESTINATION ${VANDREL_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VandrelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VandrelConfig.cmake INSTALL_DESTINATION ${VANDREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VandrelConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VandrelConfig.cmake ${PROJECT_BINARY_DIR}/VandrelConfigVersion.cmake
    DESTINATION ${VANDREL_CMAKE_DIR} COMPONENT development)

# The .pc file finds the prefix from where it lies, so the tree may be moved.
file(RELATIVE_PATH VANDREL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VANDREL_PC_TO_PREFIX "${VANDREL_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vandrel.pc.in ${PROJECT_BINARY_DIR}/vandrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vandrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# CPack: the Windows zip, and on POSIX a tarball of the same tree to unpack anywhere.
# Debian packages are made the Debian way, from debian/ (dpkg-buildpackage).
set(CPACK_PACKAGE_NAME vandrel)
set(CPACK_PACKAGE_VENDOR "Vandrel Developers")
set(CPACK_PACKAGE_CONTACT "Vandrel Developers <vandrel-devel@lists.vandrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win32)
else()
    set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
