#!/usr/bin/env bash
# Proves that check_layering.sh can fail: a small tree with one violation of each
# kind must be refused with exactly these files and lines, and the same tree
# without them must pass.
# usage: check_layering_selftest.sh <work folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$1/layering-selftest
rm -rf "$work"
mkdir -p "$work" && cd "$work" || exit 2
trap 'rm -rf "$work"' EXIT

put() { mkdir -p "$(dirname "$1")"; printf '%b' "$2" >"$1"; }
put bacnetapi/Tag.cpp '#include "bacnetapi/Tag.h"\n#include "settings/DebugLog.h"\n'
put xmlprofile/Parser.h '#include <string>\n#include "../bacnetapi/Tag.h"\n'
put platform/ui/Tree.h '// a model\n#include <QTreeWidget>\n'
put app/Dlg.cpp '#include "platform/ui/Window.h"\n#include "datalink/Drivers.h"\n#include "platform/qt/QtWindow.h"\n'
put datalink/Drivers.cpp '#include "mstp/Stack.h"\n#include "app/Dlg.h"\n'
put mstp/Stack.cpp '#include "settings/DebugLog.h"\n#include "../app/Dlg.h"\n'
put settings/Log.cpp '#include <QtCore/QFile>\n'
put platform/qt/Main.cpp '#include <QApplication>\n#include "app/Dlg.h"\n'
put tests/app/Dlg_test.cpp '#include "platform/qt/QtWindow.h"\n#include <QWidget>\n'
put programs/quarrow/main.cpp '#include <QApplication>\n#include "app/Dlg.h"\n#include "platform/qt/QtWindow.h"\n'

expected='app/Dlg.cpp:3: app/ may not include platform/qt/ ("platform/qt/QtWindow.h")
bacnetapi/Tag.cpp:2: bacnetapi/ may not include settings/ ("settings/DebugLog.h")
datalink/Drivers.cpp:2: datalink/ may not include app/ ("app/Dlg.h")
mstp/Stack.cpp:2: mstp/ may not include app/ ("../app/Dlg.h")
platform/qt/Main.cpp:2: platform/qt/ may not include app/ ("app/Dlg.h")
platform/ui/Tree.h:2: Qt header <QTreeWidget> outside platform/qt
settings/Log.cpp:1: Qt header <QtCore> outside platform/qt
tests/app/Dlg_test.cpp:2: Qt header <QWidget> outside platform/qt
xmlprofile/Parser.h:2: xmlprofile/ may not include bacnetapi/ ("../bacnetapi/Tag.h")'
out=$("$here/check_layering.sh" "$work")
rc=$?
got=$(sort <<<"$out")
if [ "$rc" -eq 0 ] || [ "$got" != "$expected" ]; then
  echo "FAIL: the violations were not reported as expected (exit $rc):"
  diff <(echo "$expected") <(echo "$got")
  exit 1
fi

# Without the violating lines the same tree passes.
put bacnetapi/Tag.cpp '#include "bacnetapi/Tag.h"\n'
put xmlprofile/Parser.h '#include <string>\n'
put platform/ui/Tree.h '// a model\n'
put app/Dlg.cpp '#include "platform/ui/Window.h"\n#include "datalink/Drivers.h"\n'
put datalink/Drivers.cpp '#include "mstp/Stack.h"\n'
put mstp/Stack.cpp '#include "settings/DebugLog.h"\n'
put settings/Log.cpp '#include <cstdio>\n'
put platform/qt/Main.cpp '#include <QApplication>\n'
put tests/app/Dlg_test.cpp '#include "platform/qt/QtWindow.h"\n'
if ! out=$("$here/check_layering.sh" "$work"); then
  echo "FAIL: a tree without violations was refused:"; echo "$out"; exit 1
fi
echo "every violation reported with its file and line; a clean tree passes"
