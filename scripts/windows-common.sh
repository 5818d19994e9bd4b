# The Windows cross-build's pieces, sourced by build-windows.sh and scripts/test-windows.sh.
# Everything made here lives in .cache/windows (Qt, curl and SQLite, GoogleTest, the Wine
# prefix) and in the build folder; only Debian's archive is asked for anything.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=$root/.cache/windows
shared=${SDCB_WINDOWS_SHARED:-$root/../shared/windows}
qt=$cache/install
deps=$cache/deps
gtest=$cache/gtest
mingw_gcc=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
mingw_lib=/usr/x86_64-w64-mingw32/lib

say() { echo "== $*"; }
stamp() { date +%s; }
took() { echo "== $1 took $(($(stamp) - $2)) s"; }

# Whether a MinGW Qt is at hand: unpacked in the cache, or the tarball or the script beside us.
windows_qt_at_hand() {
  [ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] || [ -f "$shared/qt-6.4.2-mingw64.tar.xz" ] ||
    [ -f "$shared/build-qt-mingw.sh" ]
}

windows_packages() {
  local pkgs=(g++-mingw-w64-x86-64-posix wine wine64 googletest cmake ninja-build tcl dpkg-dev
    xz-utils zip qt6-base-dev-tools fonts-dejavu-core)
  local missing=() p
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

windows_toolchain_file() {
  if [ -f "$shared/mingw-w64-x86_64.cmake" ]; then
    realpath "$shared/mingw-w64-x86_64.cmake"
  else
    echo "$root/scripts/mingw-w64-x86_64.cmake"
  fi
}

windows_qt() {
  [ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] && return 0
  mkdir -p "$cache"
  if [ -f "$shared/qt-6.4.2-mingw64.tar.xz" ]; then
    say "unpacking Qt for Windows from $shared"
    tar -C "$cache" -xJf "$shared/qt-6.4.2-mingw64.tar.xz"
  elif [ -f "$shared/build-qt-mingw.sh" ]; then
    say "no Qt tarball in $shared: building Qt for Windows from Debian's source (about 20 minutes)"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo sh "$shared/build-qt-mingw.sh" "$qt" "$cache/qt-work"
    rm -rf "$cache/qt-work"
  else
    echo "No Qt for Windows: neither $shared/qt-6.4.2-mingw64.tar.xz nor $shared/build-qt-mingw.sh" >&2
    return 1
  fi
}

windows_deps() {
  [ -f "$deps/lib/libcurl.a" ] && [ -f "$deps/lib/libsqlite3.a" ] && return 0
  if [ ! -f "$shared/build-deps-mingw.sh" ]; then
    echo "Missing $shared/build-deps-mingw.sh: it builds curl and SQLite for Windows." >&2
    return 1
  fi
  say "building curl and SQLite for Windows from Debian's sources (a few minutes, once)"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env JOBS="${SDCB_WIN_JOBS:-$(nproc)}" sh "$shared/build-deps-mingw.sh" "$deps" "$cache/deps-work"
  rm -rf "$cache/deps-work"
}

windows_gtest() {
  [ -f "$gtest/lib/libgtest.a" ] && return 0
  say "building GoogleTest for Windows from /usr/src/googletest (once)"
  cmake -S /usr/src/googletest -B "$cache/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(windows_toolchain_file)" -DCMAKE_INSTALL_PREFIX="$gtest" \
    -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$cache/gtest-build" -j"${SDCB_WIN_JOBS:-$(nproc)}" >/dev/null
  cmake --install "$cache/gtest-build" >/dev/null
  rm -rf "$cache/gtest-build"
}

# Configures (once) and builds the program, and with tests=ON its tests, into $1.
windows_build() {
  local build=$1 tests=$2
  if [ ! -f "$build/build.ninja" ] ||
    ! grep -q "^SDCB_TESTS:BOOL=$tests\$" "$build/CMakeCache.txt"; then
    # -O1: the program waits on the network and the disk; the build time is what counts here.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
      -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
      -DQT_CHAINLOAD_TOOLCHAIN_FILE="$(windows_toolchain_file)" \
      -DCMAKE_FIND_ROOT_PATH="$gtest;$deps" \
      -DSDCB_TESTS="$tests" -DSDCB_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" -j"$(nproc)"
}

# Wine with a prefix of its own, quiet, and Qt's and MinGW's DLLs on its search path.
windows_wine_env() {
  export WINEPREFIX=$cache/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "making a Wine prefix in $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  WINEPATH="$(winepath -w "$qt/bin");$(winepath -w "$mingw_gcc");$(winepath -w "$mingw_lib")"
  export WINEPATH
}
