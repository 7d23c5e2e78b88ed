#!/usr/bin/env bash
# Cross-builds the project's libraries for 64-bit Windows (x86_64-w64-mingw32, POSIX threads) into
# build/windows-deps/prefix, from Debian's packages and Debian's source packages only:
#   scripts/windows-deps.sh [--no-assimp] [--update]
#     --no-assimp  leave assimp out (the longest build by far: only the simulated host reads scenes)
#     --update     refresh the script's own apt lists first (they are made once, on the first run)
# Needs the packages of scripts/setup.sh --windows. Idempotent: a library is built again only when its
# source package's version or its recipe in this script changed (a stamp per library); remove
# build/windows-deps to start over. Use it with
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_PREFIX_PATH=$PWD/build/windows-deps/prefix
# (docs/setup-and-ci.md lists what it holds).
#
# Compiled, static, in prefix/{include,lib}: libpng, libzip, tinyxml, libdeflate, libcurl, assimp, stb.
# Header-only, each in a folder of its own with a CMake package or a .pc file: fmt, spdlog,
# nlohmann_json, boost, cpp-httplib. zlib is Debian's mingw build (libz-mingw-w64-dev), used from
# /usr/x86_64-w64-mingw32. oneTBB is not built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

with_assimp=1
update=0
for arg in "$@"; do
    case "$arg" in
    --no-assimp) with_assimp=0 ;;
    --update) update=1 ;;
    *) echo "windows-deps: unknown option $arg (--no-assimp, --update)" >&2; exit 2 ;;
    esac
done

triplet=x86_64-w64-mingw32
mingw=/usr/$triplet
toolchain="$root/cmake/mingw-w64.cmake"
work="$root/build/windows-deps"
prefix="$work/prefix"
jobs="$(nproc)"
suite=bookworm

for tool in $triplet-gcc-posix $triplet-g++-posix $triplet-ar $triplet-ranlib cmake ninja make \
    dpkg-source dpkg-deb apt-get; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "windows-deps: $tool not found (scripts/setup.sh --windows installs it)" >&2
        exit 1
    fi
done
if [ ! -f "$mingw/lib/libz.a" ]; then
    echo "windows-deps: $mingw/lib/libz.a not found (scripts/setup.sh --windows installs libz-mingw-w64-dev)" >&2
    exit 1
fi

log() { echo "windows-deps: $*"; }

# --- Debian's packages, through apt lists of the script's own ------------------------------------
# The machine's Debian mirrors, as binary and source lines, in a sources file and lists of our own:
# the machine's apt set-up is left as it is.
apt_dir="$work/apt"
apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1"
)
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
mapfile -t mirrors < <(bash "$root/scripts/debian-mirrors.sh" "$suite")
if [ ${#mirrors[@]} -eq 0 ]; then
    echo "windows-deps: no Debian $suite mirror in this machine's apt sources" >&2
    exit 1
fi
sources="$(printf '%s\n' "${mirrors[@]}" "${mirrors[@]/#deb /deb-src }")"
if [ "$sources" != "$(cat "$apt_dir/sources.list" 2>/dev/null)" ]; then
    printf '%s\n' "$sources" >"$apt_dir/sources.list"
    update=1
fi
if ! compgen -G "$apt_dir/lists/*_Sources*" >/dev/null; then
    update=1
fi
if [ "$update" -eq 1 ]; then
    log "updating its apt lists ($apt_dir)"
    apt-get "${apt_opts[@]}" update -qq
fi

# The version apt-get source takes of a source package: the newest in the lists.
source_version() {
    local v best=""
    while read -r v; do
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then
            best="$v"
        fi
    done < <(apt-cache "${apt_opts[@]}" showsrc --only-source "$1" | awk '/^Version:/ { print $2 }')
    if [ -z "$best" ]; then
        echo "windows-deps: no source package $1 in the apt lists" >&2
        return 1
    fi
    echo "$best"
}

# The candidate version of a binary package.
binary_version() {
    local v
    v="$(apt-cache "${apt_opts[@]}" show --no-all-versions "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }')"
    if [ -z "$v" ]; then
        echo "windows-deps: no package $1 in the apt lists" >&2
        return 1
    fi
    echo "$v"
}

# Unpacks source package $1 at version $2 (patches applied) into a new folder $3.
unpack_source() {
    local name="$1" version="$2" into="$3" dl="$work/downloads/$1"
    local dsc="$dl/${name}_${version#*:}.dsc"
    if [ ! -f "$dsc" ]; then
        rm -rf "$dl"
        mkdir -p "$dl"
        (cd "$dl" && apt-get "${apt_opts[@]}" -qq --download-only source "$name=$version" 2>&1 |
            { grep -v "^W: Download is performed unsandboxed" || true; })
    fi
    rm -rf "$into"
    mkdir -p "$(dirname "$into")"
    dpkg-source --no-check -x "$dsc" "$into" >/dev/null
}

# Unpacks binary package $1 at version $2 into a new folder $3.
unpack_binary() {
    local name="$1" version="$2" into="$3" dl="$work/downloads/$1"
    local deb
    deb="$(compgen -G "$dl/${name}_*.deb" || true)"
    if [ -z "$deb" ] || [ "$(dpkg-deb -f "$deb" Version)" != "$version" ]; then
        rm -rf "$dl"
        mkdir -p "$dl"
        (cd "$dl" && apt-get "${apt_opts[@]}" -qq download "$name=$version" 2>&1 |
            { grep -v "^W: Download is performed unsandboxed" || true; })
        deb="$(compgen -G "$dl/${name}_*.deb")"
    fi
    rm -rf "$into"
    mkdir -p "$into"
    dpkg-deb -x "$deb" "$into"
}

# --- Building ----------------------------------------------------------------------------------------
src="$work/src"
obj="$work/build"
# In the prefix, so that a prefix removed by hand is built again.
stamps="$prefix/.stamps"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$stamps" "$obj"
zlib_version="$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)"
compiler="$($triplet-g++-posix --version | head -1)"

# What a library's stamp holds: its versions, its recipe, the shared recipe parts, the tool chain.
stamp_key() {
    local lib="$1"
    shift
    {
        echo "$lib $*"
        declare -f "build_$lib" unpack_source unpack_binary cmake_build write_pc write_version_file upstream
        echo "$compiler"
        cat "$toolchain"
    } | sha256sum | cut -d' ' -f1
}

# Builds library $1 with build_$1 unless its stamp matches; the other arguments are its versions.
build() {
    local lib="$1" key started
    shift
    key="$(stamp_key "$lib" "$@")"
    if [ "$(cat "$stamps/$lib" 2>/dev/null)" = "$key" ]; then
        log "$lib $* is built"
        return
    fi
    log "building $lib $*"
    started=$SECONDS
    rm -f "$stamps/$lib"
    "build_$lib" "$@"
    echo "$key" >"$stamps/$lib"
    log "$lib done in $((SECONDS - started)) s"
}

# Configures, builds and installs the CMake project in $1 (build folder $obj/$2) into $prefix.
cmake_build() {
    local source="$1" name="$2"
    shift 2
    rm -rf "${obj:?}/$name"
    cmake -S "$source" -B "$obj/$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$obj/$name.log" 2>&1 || {
        cat "$obj/$name.log" >&2
        echo "windows-deps: configuring $name failed" >&2
        return 1
    }
    if ! cmake --build "$obj/$name" -j "$jobs" >>"$obj/$name.log" 2>&1 ||
        ! cmake --install "$obj/$name" >>"$obj/$name.log" 2>&1; then
        tail -n 60 "$obj/$name.log" >&2
        echo "windows-deps: building $name failed (log: $obj/$name.log)" >&2
        return 1
    fi
}

# Writes prefix/lib/pkgconfig/$1.pc; ${pcfiledir} keeps the prefix movable.
write_pc() {
    local name="$1" version="$2" description="$3" cflags="$4" libs="$5"
    cat >"$prefix/lib/pkgconfig/$name.pc" <<EOF_PC
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $name
Description: $description
Version: $version
Cflags: $cflags
Libs: $libs
EOF_PC
}

# Writes a CMake package version file (any newer version is accepted, as by SameMajorVersion).
write_version_file() {
    local file="$1" version="$2"
    cat >"$obj/version-file.cmake" <<'EOF_CMAKE'
include(CMakePackageConfigHelpers)
write_basic_package_version_file("${FILE}" VERSION "${VERSION}" COMPATIBILITY SameMajorVersion
    ARCH_INDEPENDENT)
EOF_CMAKE
    cmake -DFILE="$file" -DVERSION="$version" -P "$obj/version-file.cmake"
}

# The upstream part of a Debian version: 1:1.10.0+ds-0.4 gives 1.10.0.
upstream() {
    local v="${1#*:}"
    v="${v%-*}"
    echo "${v%%[+~]*}"
}

build_libpng() {
    unpack_source libpng1.6 "$1" "$src/libpng"
    cmake_build "$src/libpng" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
}

build_libzip() {
    unpack_source libzip "$1" "$src/libzip"
    # A static libzip needs zlib from whoever links it: its package looks zlib up (the commented-out
    # lines name a target, not a package).
    sed -i 's/^#include(CMakeFindDependencyMacro)$/include(CMakeFindDependencyMacro)/;
            s/^#find_dependency(ZLIB::ZLIB)$/find_dependency(ZLIB)/' "$src/libzip/libzip-config.cmake.in"
    grep -q '^find_dependency(ZLIB)$' "$src/libzip/libzip-config.cmake.in"
    cmake_build "$src/libzip" libzip -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_GNUTLS=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

# tinyxml has a Makefile for Linux only: a CMake file of our own builds what Debian's rules build
# (the STL flavour, without tinystr).
build_tinyxml() {
    unpack_source tinyxml "$1" "$src/tinyxml"
    cat >"$src/tinyxml/CMakeLists.txt" <<'EOF_CMAKE'
cmake_minimum_required(VERSION 3.20)
project(tinyxml CXX)
add_library(tinyxml STATIC tinyxml.cpp tinyxmlparser.cpp tinyxmlerror.cpp)
target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
install(TARGETS tinyxml ARCHIVE DESTINATION lib)
install(FILES tinyxml.h tinystr.h DESTINATION include)
EOF_CMAKE
    cmake_build "$src/tinyxml" tinyxml
    write_pc tinyxml "$(upstream "$1")" "C++ XML parser (STL flavour)" \
        "-I\${includedir} -DTIXML_USE_STL" "-L\${libdir} -ltinyxml"
}

# libdeflate 1.14 builds with its Makefile; on mingw it names the static library libdeflatestatic.lib.
build_libdeflate() {
    unpack_source libdeflate "$1" "$src/libdeflate"
    make -C "$src/libdeflate" -j "$jobs" CC=$triplet-gcc-posix AR=$triplet-ar CFLAGS=-O2 \
        libdeflatestatic.lib >"$obj/libdeflate.log" 2>&1 || {
        tail -n 60 "$obj/libdeflate.log" >&2
        echo "windows-deps: building libdeflate failed" >&2
        return 1
    }
    install -m644 "$src/libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
    install -m644 "$src/libdeflate/libdeflate.h" "$prefix/include/libdeflate.h"
    write_pc libdeflate "$(upstream "$1")" "Fast implementation of DEFLATE, zlib and gzip" \
        "-I\${includedir}" "-L\${libdir} -ldeflate"
}

# libcurl for HTTP(S) only, with Windows' own TLS (Schannel) and certificate store: no CA bundle of
# the build machine is compiled in.
build_curl() {
    unpack_source curl "$1" "$src/curl"
    cmake_build "$src/curl" curl -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=OFF -DBUILD_CURL_EXE=OFF \
        -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
        -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON \
        -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON
}

# stb as Debian builds it (its Makefile compiles the implementations into libstb), headers in
# include/stb as on Debian.
build_stb() {
    unpack_source libstb "$1" "$src/stb"
    make -C "$src/stb" -j "$jobs" CC=$triplet-gcc-posix AR=$triplet-ar CFLAGS=-O2 \
        MULTIARCH=$triplet libstb.a >"$obj/stb.log" 2>&1 || {
        tail -n 60 "$obj/stb.log" >&2
        echo "windows-deps: building stb failed" >&2
        return 1
    }
    rm -rf "$prefix/include/stb"
    mkdir -p "$prefix/include/stb"
    cp "$src/stb"/*.h "$src/stb/deprecated/stb.h" "$prefix/include/stb/"
    install -m644 "$src/stb/libstb.a" "$prefix/lib/libstb.a"
    write_pc stb "$(upstream "$1")" "single-file image and audio libraries" \
        "-I\${includedir}/stb" "-L\${libdir} -lstb"
}

# assimp, import only: Debian's source without its draco patch, with utf8cpp's headers (Debian's
# package) and minizip from zlib's source package compiled into the library (Debian's repack has
# neither). Without exporters assimp compiles no copy of stb_image of its own, which would clash with
# libstb's in a static link.
build_assimp() {
    local version="$1" utf8_version="$2" zlib_source_version="$3" a="$src/assimp" inc="$src/assimp-include"
    unpack_source assimp "$version" "$a"
    patch -s -R -p1 -d "$a" <"$a/debian/patches/use-system-libdraco.patch"
    unpack_source zlib "$zlib_source_version" "$src/zlib"
    mkdir -p "$a/contrib/unzip"
    cp "$src/zlib/contrib/minizip"/{crypt.h,ioapi.c,ioapi.h,unzip.c,unzip.h} "$a/contrib/unzip/"
    # zlib's minizip keeps crypt's functions in crypt.h.
    sed -i '/\.\.\/contrib\/unzip\/crypt\.c/d' "$a/code/CMakeLists.txt"
    # The static MinGW library would make everyone who links it link libstdc++ and winpthread
    # statically (-Wl,-Bstatic): that is the linking program's choice.
    sed -i '/TARGET_LINK_LIBRARIES ( assimp -static-libgcc/d' "$a/code/CMakeLists.txt"
    if grep -q -- '-Wl,-Bstatic' "$a/code/CMakeLists.txt"; then
        echo "windows-deps: assimp's static link flags are still in code/CMakeLists.txt" >&2
        return 1
    fi
    # Its own include folder, with only utf8cpp and stb's headers (not the whole prefix).
    unpack_binary libutfcpp-dev "$utf8_version" "$src/utf8cpp"
    rm -rf "$inc"
    mkdir -p "$inc"
    cp -r "$src/utf8cpp/usr/include/utf8cpp"/. "$prefix/include/stb" "$inc/"
    cmake_build "$a" assimp -DASSIMP_BUILD_ZLIB=OFF -DASSIMP_BUILD_MINIZIP=ON -DASSIMP_NO_EXPORT=ON \
        -DASSIMP_BUILD_TESTS=OFF -DASSIMP_BUILD_ASSIMP_TOOLS=OFF -DASSIMP_BUILD_SAMPLES=OFF \
        -DASSIMP_BUILD_DOCS=OFF -DASSIMP_BUILD_DRACO=OFF -DASSIMP_WARNINGS_AS_ERRORS=OFF \
        -DASSIMP_INSTALL_PDB=OFF -DCMAKE_CXX_FLAGS="-I$inc" -DCMAKE_C_FLAGS="-I$inc"
}

# --- Header-only libraries, each in a folder of its own -----------------------------------------

# fmt in header-only mode: fmt::fmt (and fmt::fmt-header-only) define FMT_HEADER_ONLY.
build_fmt() {
    local d="$prefix/fmt"
    unpack_binary libfmt-dev "$1" "$src/fmt"
    rm -rf "$d"
    mkdir -p "$d/include" "$d/lib/cmake/fmt"
    cp -r "$src/fmt/usr/include/fmt" "$d/include/"
    cat >"$d/lib/cmake/fmt/fmt-config.cmake" <<'EOF_CMAKE'
# fmt, header-only (Debian's headers, copied by scripts/windows-deps.sh).
get_filename_component(_fmt_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET fmt::fmt-header-only)
    add_library(fmt::fmt-header-only INTERFACE IMPORTED)
    set_target_properties(fmt::fmt-header-only PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${_fmt_prefix}/include"
        INTERFACE_COMPILE_DEFINITIONS "FMT_HEADER_ONLY=1")
endif()
if(NOT TARGET fmt::fmt)
    add_library(fmt::fmt INTERFACE IMPORTED)
    set_target_properties(fmt::fmt PROPERTIES INTERFACE_LINK_LIBRARIES fmt::fmt-header-only)
endif()
unset(_fmt_prefix)
EOF_CMAKE
    write_version_file "$d/lib/cmake/fmt/fmt-config-version.cmake" "$(upstream "$1")"
}

# spdlog header-only (Debian's headers: no SPDLOG_COMPILED_LIB, fmt external as Debian's tweakme.h
# sets it), on fmt's package.
build_spdlog() {
    local d="$prefix/spdlog"
    unpack_binary libspdlog-dev "$1" "$src/spdlog"
    rm -rf "$d"
    mkdir -p "$d/include" "$d/lib/cmake/spdlog"
    cp -r "$src/spdlog/usr/include/spdlog" "$d/include/"
    grep -q '^#define SPDLOG_FMT_EXTERNAL' "$d/include/spdlog/tweakme.h"
    cat >"$d/lib/cmake/spdlog/spdlogConfig.cmake" <<'EOF_CMAKE'
# spdlog, header-only (Debian's headers, copied by scripts/windows-deps.sh), with fmt header-only.
include(CMakeFindDependencyMacro)
find_dependency(fmt)
find_dependency(Threads)
get_filename_component(_spdlog_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET spdlog::spdlog_header_only)
    add_library(spdlog::spdlog_header_only INTERFACE IMPORTED)
    set_target_properties(spdlog::spdlog_header_only PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${_spdlog_prefix}/include"
        INTERFACE_COMPILE_DEFINITIONS "SPDLOG_FMT_EXTERNAL"
        INTERFACE_LINK_LIBRARIES "fmt::fmt;Threads::Threads")
endif()
if(NOT TARGET spdlog::spdlog)
    add_library(spdlog::spdlog INTERFACE IMPORTED)
    set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_LINK_LIBRARIES spdlog::spdlog_header_only)
endif()
unset(_spdlog_prefix)
EOF_CMAKE
    write_version_file "$d/lib/cmake/spdlog/spdlogConfigVersion.cmake" "$(upstream "$1")"
}

# nlohmann_json: Debian's headers with Debian's own CMake package, which finds them relative to itself.
build_nlohmann_json() {
    local d="$prefix/nlohmann_json"
    unpack_binary nlohmann-json3-dev "$1" "$src/nlohmann_json"
    rm -rf "$d"
    mkdir -p "$d/include" "$d/share/cmake"
    cp -r "$src/nlohmann_json/usr/include/nlohmann" "$d/include/"
    cp -r "$src/nlohmann_json/usr/share/cmake/nlohmann_json" "$d/share/cmake/"
}

# Boost's headers, all of them (the property tree alone pulls in a good part of them), with a CMake
# package of our own: Boost::headers and Boost::boost, no compiled components.
build_boost() {
    local d="$prefix/boost" version
    unpack_binary "libboost$2-dev" "$1" "$src/boost"
    version="$(upstream "$1")"
    rm -rf "$d"
    mkdir -p "$d/include" "$d/lib/cmake/Boost-$version"
    cp -r "$src/boost/usr/include/boost" "$d/include/"
    cat >"$d/lib/cmake/Boost-$version/BoostConfig.cmake" <<EOF_CMAKE
# Boost's headers (Debian's, copied by scripts/windows-deps.sh); no compiled libraries.
get_filename_component(_boost_prefix "\${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(Boost_VERSION $version)
set(Boost_VERSION_STRING $version)
set(Boost_INCLUDE_DIRS "\${_boost_prefix}/include")
set(Boost_INCLUDE_DIR "\${_boost_prefix}/include")
set(Boost_LIBRARIES "")
if(NOT TARGET Boost::headers)
    add_library(Boost::headers INTERFACE IMPORTED)
    set_target_properties(Boost::headers PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "\${_boost_prefix}/include"
        INTERFACE_COMPILE_DEFINITIONS "BOOST_ALL_NO_LIB")
endif()
if(NOT TARGET Boost::boost)
    add_library(Boost::boost INTERFACE IMPORTED)
    set_target_properties(Boost::boost PROPERTIES INTERFACE_LINK_LIBRARIES Boost::headers)
endif()
foreach(_boost_component IN LISTS Boost_FIND_COMPONENTS)
    if(_boost_component STREQUAL "headers")
        set(Boost_headers_FOUND TRUE)
    else()
        set(Boost_\${_boost_component}_FOUND FALSE)
        if(Boost_FIND_REQUIRED_\${_boost_component})
            set(Boost_FOUND FALSE)
            set(Boost_NOT_FOUND_MESSAGE "only Boost's headers are cross-built, not \${_boost_component}")
        endif()
    endif()
endforeach()
unset(_boost_component)
unset(_boost_prefix)
EOF_CMAKE
    write_version_file "$d/lib/cmake/Boost-$version/BoostConfigVersion.cmake" "$version"
}

# cpp-httplib: the single header of the source package (Debian's binary package has the split form),
# as pkg-config's cpp-httplib, which the project looks up; Winsock comes with it.
build_httplib() {
    local d="$prefix/cpp-httplib"
    unpack_source cpp-httplib "$1" "$src/cpp-httplib"
    rm -rf "$d"
    mkdir -p "$d/include"
    cp "$src/cpp-httplib/httplib.h" "$d/include/"
    write_pc cpp-httplib "$(upstream "$1")" "A C++ header-only HTTP/HTTPS server and client library" \
        "-I\${prefix}/cpp-httplib/include" "-lws2_32"
}

# The versions first, so that a package missing from the lists stops the script here.
boost_series="$(apt-cache "${apt_opts[@]}" show --no-all-versions libboost-dev |
    awk '/^Depends:/ { if (match($0, /libboost[0-9.]+-dev/)) print substr($0, RSTART + 8, RLENGTH - 12) }')"
[ -n "$boost_series" ] || { echo "windows-deps: no libboost-dev in the apt lists" >&2; exit 1; }
v_png="$(source_version libpng1.6)"
v_zip="$(source_version libzip)"
v_tinyxml="$(source_version tinyxml)"
v_deflate="$(source_version libdeflate)"
v_curl="$(source_version curl)"
v_stb="$(source_version libstb)"
v_httplib="$(source_version cpp-httplib)"
v_fmt="$(binary_version libfmt-dev)"
v_spdlog="$(binary_version libspdlog-dev)"
v_json="$(binary_version nlohmann-json3-dev)"
v_boost="$(binary_version "libboost$boost_series-dev")"
if [ "$with_assimp" -eq 1 ]; then
    v_assimp="$(source_version assimp)"
    v_utf8="$(binary_version libutfcpp-dev)"
    v_zlib_source="$(source_version zlib)"
fi

started=$SECONDS
build libpng "$v_png" "zlib $zlib_version"
build libzip "$v_zip" "zlib $zlib_version"
build tinyxml "$v_tinyxml"
build libdeflate "$v_deflate"
build curl "$v_curl" "zlib $zlib_version"
build stb "$v_stb"
build fmt "$v_fmt"
build spdlog "$v_spdlog"
build nlohmann_json "$v_json"
build boost "$v_boost" "$boost_series"
build httplib "$v_httplib"
if [ "$with_assimp" -eq 1 ]; then
    build assimp "$v_assimp" "$v_utf8" "$v_zlib_source" "zlib $zlib_version" "stb $v_stb"
fi
log "the prefix is $prefix ($((SECONDS - started)) s)"
