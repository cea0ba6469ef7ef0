# Installs the build tree into a fresh folder and checks what lands where.
# cmake -DBUILD_DIR=<build tree> -DSTAGE=<folder> -DLIBDIR=<lib dir name> [-DTOOL=ON] -P install_tree.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    include/vandrel.h include/vandrel_browsers.h include/vandrel_c.h
    ${LIBDIR}/libvandrel.so ${LIBDIR}/libvandrel.so.0 ${LIBDIR}/libvandrel.so.0.1.0
    ${LIBDIR}/cmake/Vandrel/VandrelConfig.cmake ${LIBDIR}/cmake/Vandrel/VandrelConfigVersion.cmake
    ${LIBDIR}/cmake/Vandrel/VandrelTargets.cmake ${LIBDIR}/pkgconfig/vandrel.pc share/doc/Vandrel/LICENSE)
if(TOOL)
    list(APPEND expected bin/vandrel share/man/man1/vandrel.1)
endif()
foreach(file ${expected})
    if(NOT EXISTS ${STAGE}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# The development link and the SONAME link both lead to the versioned file.
foreach(link libvandrel.so libvandrel.so.0)
    if(NOT IS_SYMLINK ${STAGE}/${LIBDIR}/${link})
        message(FATAL_ERROR "${link} is not a symbolic link")
    endif()
endforeach()
execute_process(COMMAND readelf -d ${STAGE}/${LIBDIR}/libvandrel.so.0.1.0 OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "SONAME\\)[^\n]*\\[libvandrel\\.so\\.0\\]")
    message(FATAL_ERROR "libvandrel.so.0.1.0 lacks the SONAME libvandrel.so.0:\n${dynamic}")
endif()
# Installed binaries carry no path into the build tree.
if(dynamic MATCHES "${BUILD_DIR}")
    message(FATAL_ERROR "the installed library still points into the build tree:\n${dynamic}")
endif()
# Nothing of the internals is installed.
file(GLOB_RECURSE headers RELATIVE ${STAGE} ${STAGE}/include/*)
if(NOT headers STREQUAL "include/vandrel.h;include/vandrel_browsers.h;include/vandrel_c.h")
    message(FATAL_ERROR "unexpected headers: ${headers}")
endif()
message(STATUS "installed into ${STAGE}")
