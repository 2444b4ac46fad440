#!/usr/bin/env bash
# Installs the build machine's packages and cross-builds the third-party libraries
# from Debian's source packages. Fast when nothing changed: every built dependency
# is cached under $SORVEL_DEPS, keyed by its package version and its recipe.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
deps=${SORVEL_DEPS:-$HOME/.cache/sorvel-deps}
prefix=$deps/prefix
jobs=$(nproc)
mkdir -p "$deps" "$prefix"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

packages=(
    wine wine64 fonts-wine g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev cmake ninja-build
    xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-vulkan-drivers libvulkan1 libvulkan-dev
    glslang-tools spirv-tools googletest libboost-math-dev fonts-dejavu-core fonts-ipafont-gothic
    dpkg-dev python3 procps imagemagick locales ccache clang-format
    clang libclang-rt-dev
    ffmpeg
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests run in a Japanese locale (ANSI code page 932, Japanese UI language) like the
# program's users; Wine takes both from the glibc locale, which must exist.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
    echo "setup: generating the ja_JP.UTF-8 locale"
    "${sudo_cmd[@]}" sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
fi

# Source packages need a deb-src entry for this machine's suite.
ensure_deb_src() {
    if apt-cache showsrc lua5.1 2>/dev/null | grep -q '^Version:'; then
        return
    fi
    # shellcheck disable=SC1091
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "setup: adding deb-src entries for $codename"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$codename" "$codename" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/sorvel-src.sources >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
}

src_version() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1
}

# Fetches and unpacks a source package into $deps/src/<name>; prints the tree's path.
fetch_source() {
    local name=$1 version=$2 dir=$deps/src/$1
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source --download-only -qq "$name=$version" >/dev/null 2>&1 \
        && dpkg-source --no-check -x ./*.dsc tree >/dev/null)
    echo "$dir/tree"
}

toolchain=$repo/cmake/mingw-w64.cmake

# Runs a recipe unless its stamp (version + recipe hash) is unchanged.
build_dep() {
    local name=$1 version=$2 recipe=$3
    local key="$version $(declare -f "$recipe" | sha1sum | cut -c1-12) $(sha1sum "$toolchain" | cut -c1-12)"
    local stamp=$deps/stamps/$name
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
        return
    fi
    echo "setup: building $name $version"
    local started=$SECONDS
    "$recipe" "$version" || return 1
    mkdir -p "$deps/stamps" && echo "$key" > "$stamp"
    echo "setup: $name done in $((SECONDS - started)) s"
}

cmake_dep() {
    local src=$1 build=$2; shift 2
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_EXE_LINKER_FLAGS=-static -DCMAKE_SHARED_LINKER_FLAGS=-static "$@" >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null
    cmake --install "$build" >/dev/null
}

recipe_googletest() {
    cmake_dep /usr/src/googletest "$deps/build/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

recipe_benchmark() {
    local tree; tree=$(fetch_source benchmark "$1")
    cmake_dep "$tree" "$deps/build/benchmark" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF \
        -DGIT_VERSION="${1%%-*}" -DHAVE_STD_REGEX=1 -DHAVE_STEADY_CLOCK=1
}

recipe_lua() {
    local tree; tree=$(fetch_source lua5.1 "$1")
    cmake_dep "$repo/tools/deps/lua" "$deps/build/lua" -DLUA_SOURCE_DIR="$tree/src"
}

recipe_luajit() {
    local tree; tree=$(fetch_source luajit "$1")
    # buildvm runs on the host, so it needs a 64-bit host compiler matching the target's word size.
    make -C "$tree/src" -j "$jobs" HOST_CC=gcc CROSS=x86_64-w64-mingw32- TARGET_SYS=Windows \
        BUILDMODE=dynamic TARGET_LDFLAGS=-static-libgcc >/dev/null 2>&1 || return 1
    mkdir -p "$prefix/bin"
    cp "$tree/src/lua51.dll" "$prefix/bin/luaJIT.dll" || return 1
}

recipe_glslang() {
    local tree; tree=$(fetch_source glslang "$1")
    # The "binaries" option stays on: the default resource limits library is built with it.
    cmake_dep "$tree" "$deps/build/glslang" -DBUILD_SHARED_LIBS=OFF -DENABLE_HLSL=ON -DENABLE_OPT=OFF \
        -DENABLE_CTEST=OFF -DBUILD_TESTING=OFF -DENABLE_GLSLANG_BINARIES=ON -DENABLE_SPVREMAPPER=OFF \
        -DENABLE_PCH=OFF -DSKIP_GLSLANG_INSTALL=OFF
}

ensure_deb_src
build_dep googletest "$(dpkg-query -W -f='${Version}' googletest)" recipe_googletest
build_dep benchmark "$(src_version benchmark)" recipe_benchmark
build_dep lua5.1 "$(src_version lua5.1)" recipe_lua
build_dep glslang "$(src_version glslang)" recipe_glslang
if ! build_dep luajit "$(src_version luajit)" recipe_luajit; then
    echo "setup: luajit did not cross-build; the \"luaJIT\" engine will report that its library is missing" >&2
fi

# System headers the mingw build may use, exposed one folder at a time: adding
# /usr/include itself would let glibc's headers shadow mingw's.
sysinc=$deps/sysinc
mkdir -p "$sysinc"
for d in vulkan vk_video boost; do
    ln -sfn "/usr/include/$d" "$sysinc/$d"
done
