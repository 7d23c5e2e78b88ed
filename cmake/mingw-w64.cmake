# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX threads variant, which has
# std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Libraries cross-built for Windows (scripts/windows-deps.sh, into build/windows-deps/prefix): each
# folder of CMAKE_PREFIX_PATH becomes a root too, as the searches above look inside the roots only.
# Relative folders are taken from the top source folder.
set(_vexa_prefixes "")
foreach(_vexa_prefix IN LISTS CMAKE_PREFIX_PATH)
    cmake_path(ABSOLUTE_PATH _vexa_prefix BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" NORMALIZE)
    string(REGEX REPLACE "(.)/$" "\\1" _vexa_prefix "${_vexa_prefix}")
    list(APPEND _vexa_prefixes "${_vexa_prefix}")
endforeach()
set(CMAKE_PREFIX_PATH ${_vexa_prefixes})
list(APPEND CMAKE_FIND_ROOT_PATH ${_vexa_prefixes})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

# Debian's zlib for mingw has an import library (of a DLL it does not ship) and a static library:
# the static one, so that nothing needs zlib1.dll.
if(NOT DEFINED ZLIB_USE_STATIC_LIBS)
    set(ZLIB_USE_STATIC_LIBS ON)
endif()

# pkg-config reads the .pc files of those prefixes and of the mingw folder, never the build machine's.
set(_vexa_pkg_dirs "")
foreach(_vexa_prefix IN LISTS _vexa_prefixes)
    list(APPEND _vexa_pkg_dirs "${_vexa_prefix}/lib/pkgconfig")
endforeach()
list(APPEND _vexa_pkg_dirs "/usr/${MINGW_TRIPLET}/lib/pkgconfig")
string(REPLACE ";" ":" _vexa_pkg_dirs "${_vexa_pkg_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_vexa_pkg_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
unset(_vexa_prefix)
unset(_vexa_prefixes)
unset(_vexa_pkg_dirs)
