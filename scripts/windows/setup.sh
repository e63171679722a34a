#!/usr/bin/env bash
# Installs what cross-building the harness for Windows and running it under Wine needs: Debian's
# MinGW-w64 compilers, Wine, and static Windows builds of the libraries Debian ships no MinGW
# build of (libpng, libjpeg-turbo, libogg, FLAC, libvorbis, GoogleTest), cross-built from
# Debian's own sources. Idempotent and unattended; the libraries are built once per version of
# this script into QUORVELLA_MINGW_PREFIX (default: ~/.cache/quorvella/mingw-x86_64).
# Prints that folder's path as its only output line.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"

prefix="${QUORVELLA_MINGW_PREFIX:-$HOME/.cache/quorvella/mingw-x86_64}"
toolchain="$root/cmake/toolchains/windows-x86_64-mingw.cmake"
stamp="$prefix/.built-by-$(cat "$0" "$toolchain" | sha256sum | cut -c1-16)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

packages=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev mingw-w64-x86-64-dev
    wine64 xvfb xauth
    dpkg-dev xz-utils make cmake ninja-build googletest
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get update -q >&2
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

if [ -e "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

# The library sources come from the same Debian mirror as the packages.
sources_list=/etc/apt/sources.list.d/quorvella-debian-src.sources
if [ ! -e "$sources_list" ]; then
    $SUDO tee "$sources_list" > /dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    $SUDO apt-get update -q >&2
fi

rm -rf "$prefix"
mkdir -p "$prefix/lib/pkgconfig"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUORVELLA_MINGW_PREFIX="$prefix"

# Fetches and unpacks a Debian source package; prints the unpacked folder. A source version
# that has left the mirror's index is retried with the version this project was last built with.
fetch_source() {
    local package="$1" fallback="$2"
    (cd "$work" && { apt-get source -q "$package" || apt-get source -q "$package=$fallback"; }) >&2
    find "$work" -mindepth 1 -maxdepth 1 -type d -name "${3:-$package}-*" | head -n 1
}

cmake_static_library() {
    local source="$1"; shift
    local build="$work/build-$(basename "$source")"
    cmake -S "$source" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >&2
    cmake --build "$build" --target install >&2
}

# Debian's zlib for MinGW has no pkg-config file; libpng's and JUCE's look-ups need one.
cat > "$prefix/lib/pkgconfig/zlib.pc" <<'PC'
prefix=/usr/x86_64-w64-mingw32
libdir=${prefix}/lib
includedir=${prefix}/include
Name: zlib
Description: zlib compression library (Debian's libz-mingw-w64-dev)
Version: 1.2.13
Libs: -L${libdir} -lz
Cflags: -I${includedir}
PC

png="$(fetch_source libpng1.6 1.6.39-2+deb12u5)"
(cd "$png" && ./configure -q --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
    --prefix="$prefix" --disable-shared --enable-static && make -s -j"$(nproc)" install) >&2

jpeg="$(fetch_source libjpeg-turbo 1:2.1.5-2)"
cmake_static_library "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# JUCE reads the decoder's internals (JPEG_INTERNALS), which the install leaves out.
cp "$jpeg/jpegint.h" "$prefix/include/"

ogg="$(fetch_source libogg 1.3.5-3)"
cmake_static_library "$ogg" -DINSTALL_DOCS=OFF

flac="$(fetch_source flac 1.4.2+ds-2)"
cmake_static_library "$flac" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DBUILD_UTILS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF

vorbis="$(fetch_source libvorbis 1.3.7-1)"
cmake_static_library "$vorbis"

cmake_static_library /usr/src/googletest

touch "$stamp"
echo "$prefix"
