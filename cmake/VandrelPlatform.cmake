# Chooses the platform layer: the Win32 libraries on Windows, our POSIX stand-in elsewhere.
if(WIN32)
    set(VANDREL_PLATFORM_SOURCES "")
    set(VANDREL_SHARED_ONLY_SOURCES ${PROJECT_SOURCE_DIR}/src/platform/win32/dll_entry.cpp)
    set(VANDREL_PLATFORM_LIBRARIES advapi32 version shell32 ole32 oleaut32 user32)
    set(VANDREL_WARNINGS -Wall -Wextra -Wno-ignored-qualifiers)
    # Host and library share one C++ runtime and heap: link the runtime as DLLs
    # and put those DLLs beside every binary.
    find_program(VANDREL_MINGW_CXX NAMES ${CMAKE_CXX_COMPILER} REQUIRED)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
        OUTPUT_VARIABLE VANDREL_LIBSTDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
        OUTPUT_VARIABLE VANDREL_LIBGCC_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
        OUTPUT_VARIABLE VANDREL_WINPTHREAD_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${VANDREL_WINPTHREAD_DLL}")
        find_file(VANDREL_WINPTHREAD_DLL libwinpthread-1.dll
            PATHS /usr/i686-w64-mingw32/lib /usr/i686-w64-mingw32/bin NO_DEFAULT_PATH REQUIRED)
    endif()
    set(VANDREL_RUNTIME_DLLS ${VANDREL_LIBSTDCXX_DLL} ${VANDREL_LIBGCC_DLL} ${VANDREL_WINPTHREAD_DLL})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    file(COPY ${VANDREL_RUNTIME_DLLS} DESTINATION ${CMAKE_BINARY_DIR}/bin)
else()
    file(GLOB VANDREL_PLATFORM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/posix/*.cpp
        ${PROJECT_SOURCE_DIR}/src/platform/posix/*/*.cpp)
    set(VANDREL_SHARED_ONLY_SOURCES "")
    set(VANDREL_PLATFORM_LIBRARIES "")
    set(VANDREL_WARNINGS -Wall -Wextra -Wno-ignored-qualifiers)
    set(VANDREL_RUNTIME_DLLS "")
endif()

function(vandrel_shared_library_properties target)
    if(WIN32)
        # vandrel.dll with the import library vandrel.dll.a
        set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    else()
        # Only the public API leaves the library, whatever the compiler instantiates.
        target_link_options(${target} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/vandrel.map)
        # Every symbol resolved at link time, except in a clang sanitizer build: clang links
        # its sanitizer runtime into the executable only, so a shared library leaves those
        # symbols for the program that loads it.
        if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize="))
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/vandrel.map)
    endif()
endfunction()
