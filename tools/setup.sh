#!/usr/bin/env bash
# Installs the build machine's packages and cross-builds the third-party libraries
# from Debian's source packages, side by side. Fast when nothing changed: every built
# dependency is cached under $SORVEL_DEPS, keyed by its package version and its recipe.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
deps=${SORVEL_DEPS:-$HOME/.cache/sorvel-deps}
prefix=$deps/prefix
jobs=$(nproc)
mkdir -p "$deps" "$prefix"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# What the build and the tests need (ffprobe reads the exported AVI files back; rsvg-convert and
# fontTools make the SVG reference pictures and the colour font of the media tests), zlib for
# mingw (gzip-compressed SVG glyphs of colour fonts), clang-format for tools/check-format.sh, and
# clang with libFuzzer and the sanitizers' run-time (libclang-rt-dev) for tools/fuzz.sh, whose
# targets CI builds and runs.
# The colour emoji font draws a typed emoji in colour and is one of the test prefixes' fonts;
# fc-list gives the program's prefix the machine's fonts.
packages=(
    wine wine64 fonts-wine g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev cmake ninja-build
    xvfb libgl1-mesa-dri libglx-mesa0 mesa-vulkan-drivers libvulkan1 libvulkan-dev
    glslang-tools spirv-tools googletest libboost-math-dev fonts-dejavu-core fonts-ipafont-gothic
    fonts-noto-color-emoji fontconfig
    dpkg-dev python3 locales ccache clang-format ffmpeg librsvg2-bin python3-fonttools clang libclang-rt-dev
)

# The quick path: nothing below runs again while this script, its recipes and toolchain, the
# installed packages, the package lists and the locales are what they were at the last complete
# run. The checks below cost seconds even when they find nothing to do.
toolchain=$repo/cmake/mingw-w64.cmake
quick_key() {
    {
        cat "$repo/tools/setup.sh" "$toolchain"
        find "$repo/tools/deps" -type f -print0 | sort -z | xargs -0 cat
        stat -c '%n %Y %s' /var/lib/dpkg/status /var/lib/apt/lists /usr/lib/locale/locale-archive "$deps/stamps"/* 2>&1
    } | sha1sum | cut -c1-40
}
quick_stamp=$deps/setup-checked
if [ -f "$quick_stamp" ] && [ "$(cat "$quick_stamp")" = "$(quick_key)" ]; then
    exit 0
fi

# Source packages need a deb-src entry for this machine's suite.
need_update=0
if ! apt-cache showsrc lua5.1 2>/dev/null | grep -q '^Version:'; then
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        # shellcheck disable=SC1091
        codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
        echo "setup: adding deb-src entries for $codename"
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$codename" "$codename" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/sorvel-src.sources >/dev/null
    fi
    need_update=1
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# One index update and one install for everything.
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    # No fsync after every unpacked file: a failed set-up is simply run again.
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi

# Tests run in a Japanese locale (ANSI code page 932, Japanese UI language) like the
# program's users; Wine takes both from the glibc locale, which must exist.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
    echo "setup: generating the ja_JP.UTF-8 locale"
    "${sudo_cmd[@]}" sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
fi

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

# Runs a recipe unless its stamp (version + recipe hash) is unchanged; its output goes to
# $deps/logs/<name>.log.
build_dep() {
    local name=$1 version=$2 recipe=$3
    local key="$version $(declare -f "$recipe" | sha1sum | cut -c1-12) $(sha1sum "$toolchain" | cut -c1-12)"
    local stamp=$deps/stamps/$name
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
        return
    fi
    echo "setup: building $name $version"
    local started=$SECONDS
    mkdir -p "$deps/logs"
    "$recipe" "$version" >"$deps/logs/$name.log" 2>&1 || { echo "setup: $name failed, see $deps/logs/$name.log" >&2; return 1; }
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
    # The "binaries" option stays on: the default resource limits library is built with it. -O1:
    # it compiles only scripts' shaders, in milliseconds either way, and it is set-up's longest step.
    cmake_dep "$tree" "$deps/build/glslang" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DBUILD_SHARED_LIBS=OFF -DENABLE_HLSL=ON -DENABLE_OPT=OFF \
        -DENABLE_CTEST=OFF -DBUILD_TESTING=OFF -DENABLE_GLSLANG_BINARIES=ON -DENABLE_SPVREMAPPER=OFF \
        -DENABLE_PCH=OFF -DSKIP_GLSLANG_INSTALL=OFF
}

# The libraries build side by side, each with every core: most of a recipe's time is spent
# configuring or linking on one core.
build_dep googletest "$(dpkg-query -W -f='${Version}' googletest)" recipe_googletest & googletest=$!
build_dep benchmark "$(src_version benchmark)" recipe_benchmark & benchmark=$!
build_dep lua5.1 "$(src_version lua5.1)" recipe_lua & lua=$!
build_dep glslang "$(src_version glslang)" recipe_glslang & glslang=$!
build_dep luajit "$(src_version luajit)" recipe_luajit & luajit=$!
failed=0
for job in "$googletest" "$benchmark" "$lua" "$glslang"; do
    wait "$job" || failed=1
done
if ! wait "$luajit"; then
    echo "setup: luajit did not cross-build; the \"luaJIT\" engine will report that its library is missing" >&2
fi
[ "$failed" -eq 0 ]

# System headers the mingw build may use, exposed one folder at a time: adding
# /usr/include itself would let glibc's headers shadow mingw's.
sysinc=$deps/sysinc
mkdir -p "$sysinc"
for d in vulkan vk_video boost; do
    ln -sfn "/usr/include/$d" "$sysinc/$d"
done

# The key is taken after the run, which may have installed packages and built dependencies.
quick_key > "$quick_stamp"
