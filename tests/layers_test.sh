#!/usr/bin/env bash
# Each layer includes only what lies below it: app over window and cli, over platform, over net,
# over core; core includes no Qt, net no Qt Gui or Widgets.
# Usage: layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
fail=0
# check FOLDER PATTERN WHY: no source under FOLDER may hold an include line matching PATTERN.
check() {
  local hits
  hits=$(grep -rnE "^#include [<\"]($2)" --include='*.cpp' --include='*.h' "$1" || true)
  if [ -n "$hits" ]; then
    echo "$1 must not include $3:" >&2
    echo "$hits" >&2
    fail=1
  fi
}
check core 'net/|platform/|window/|cli/|app/|Q[A-Za-z]+[>"]|QtCore|QtGui|QtWidgets' 'Qt or any higher layer'
check net 'platform/|window/|cli/|app/|QtGui|QtWidgets|QWidget|QDialog|QApplication|QGuiApplication|QImage|QPixmap' 'Qt Gui, Qt Widgets or a higher layer'
check platform 'window/|cli/|app/' 'the window, the command line or the program'
check window 'cli/|app/' 'the command line or the program'
check cli 'platform/|window/|app/|QtGui|QtWidgets|QWidget|QApplication' 'the widgets, the window or the program'
exit "$fail"
