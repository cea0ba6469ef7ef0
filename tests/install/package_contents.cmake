# Makes the package of this build with CPack and checks what it holds.
# cmake -DBUILD_DIR=<build tree> -DOUT=<folder> -DKIND=TGZ|ZIP -DCPACK=<cpack> [-DTOOL=ON] -P package_contents.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G ${KIND} -B ${OUT} --config ${BUILD_DIR}/CPackConfig.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack -G ${KIND} failed: ${result}\n${output}")
endif()

if(KIND STREQUAL "TGZ")
    file(GLOB package ${OUT}/*.tar.gz)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${package} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    set(expected /include/vandrel.h /include/vandrel_browsers.h /include/vandrel_c.h "/lib[^ \n]*/libvandrel\\.so\\.0\\.1\\.0\n"
        "/lib[^ \n]*/libvandrel\\.so\\.0 -> libvandrel\\.so\\.0\\.1\\.0" "/lib[^ \n]*/libvandrel\\.so -> libvandrel\\.so\\.0"
        "/lib[^ \n]*/cmake/Vandrel/VandrelConfig\\.cmake" "/lib[^ \n]*/cmake/Vandrel/VandrelTargets\\.cmake"
        "/lib[^ \n]*/pkgconfig/vandrel\\.pc" /share/doc/Vandrel/LICENSE)
    if(TOOL)
        list(APPEND expected /bin/vandrel /share/man/man1/vandrel\\.1)
    endif()
else()
    file(GLOB package ${OUT}/*.zip)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${package} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    set(expected /bin/vandrel.dll /lib/vandrel.dll.a /include/vandrel.h /include/vandrel_browsers.h /include/vandrel_c.h
        /bin/libstdc\\+\\+-6.dll /bin/libgcc_s_dw2-1.dll /bin/libwinpthread-1.dll
        /lib/cmake/Vandrel/VandrelConfig.cmake /lib/pkgconfig/vandrel.pc /share/doc/Vandrel/LICENSE)
    if(TOOL)
        list(APPEND expected /bin/vandrel.exe)
    endif()
endif()
list(LENGTH package count)
if(NOT count EQUAL 1 OR NOT result EQUAL 0)
    message(FATAL_ERROR "expected one readable ${KIND} package in ${OUT}, found: ${package}")
endif()
foreach(entry ${expected})
    if(NOT listing MATCHES "${entry}")
        message(FATAL_ERROR "${package} lacks ${entry}:\n${listing}")
    endif()
endforeach()
# No test, benchmark or internal header travels with the package.
if(listing MATCHES "_test|gtest|/src/|kstring\\.h|win32_api\\.h")
    message(FATAL_ERROR "${package} holds files it should not:\n${listing}")
endif()
message(STATUS "${package}:\n${listing}")
