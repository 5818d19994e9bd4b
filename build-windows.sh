#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows with MinGW and packs
# SDCardBrowser-<version>-windows-x64.zip: the executable, the Qt and MinGW DLLs and plugins it
# needs, and the user guide. Installs the Debian packages it needs; Qt, curl, SQLite and
# GoogleTest for Windows are made once into .cache/windows. A second run builds what changed.
#   ./build-windows.sh            the program, its tests and the zip (build folder build-win)
#   SDCB_WIN_TESTS=OFF ./build-windows.sh   the program and the zip only
set -euo pipefail
source "$(dirname "$0")/scripts/windows-common.sh"
cd "$root"
build=${SDCB_WIN_BUILD:-$root/build-win}
tests=${SDCB_WIN_TESTS:-ON}

t=$(stamp); windows_packages; took "packages" "$t"
t=$(stamp); windows_qt; took "Qt for Windows" "$t"
t=$(stamp); windows_deps; took "curl and SQLite" "$t"
t=$(stamp); windows_gtest; took "GoogleTest" "$t"
t=$(stamp); windows_build "$build" "$tests"; took "cross-build" "$t"

# The zip: the executable with every DLL it and its plugins load that Windows does not have.
version=$(sed -n 's/^project(SDCardBrowser VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=SDCardBrowser-$version-windows-x64
stage=$build/package/$name
rm -rf "$build/package"
mkdir -p "$stage/plugins/platforms" "$stage/plugins/imageformats" "$stage/plugins/styles"
cp "$build/app/SDCardBrowser.exe" "$build/app/SDCardBrowser-guide.html" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
cp "$qt/plugins/imageformats/qjpeg.dll" "$stage/plugins/imageformats/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/plugins/styles/"
printf '[Paths]\nPlugins = plugins\n' >"$stage/qt.conf"
dll_sources=("$qt/bin" "$mingw_gcc" "$mingw_lib")
# Follows the imports from the executable and the plugins; system DLLs are found nowhere here
# and stay out.
queue=("$stage/SDCardBrowser.exe" "$stage"/plugins/*/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -f "$stage/$dll" ] && continue
    for dir in "${dll_sources[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$stage/"
        queue+=("$stage/$dll")
        break
      fi
    done
  done
done
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/plugins/*/*.dll
rm -f "$root/$name.zip"
(cd "$build/package" && zip -qr9 "$root/$name.zip" "$name")
say "$name.zip: $(du -h "$root/$name.zip" | cut -f1), $(cd "$stage" && find . -type f | sort | tr '\n' ' ')"
