#!/usr/bin/env bash
# The rules are built and tested without a GUI: every source of the rules'
# libraries and of their tests is compiled without Qt Gui or Qt Widgets (no
# include folder of theirs, no QT_GUI_LIB or QT_WIDGETS_LIB, which a link to
# either brings along), and no test of the rules needs a GUI library to run.
#
#   smoke_rules_without_gui.sh COMPILE_COMMANDS TARGET... -- TEST_BINARY...
set -euo pipefail
commands=$1
shift
targets=()
while [ "$1" != -- ]; do targets+=("$1"); shift; done
shift

python3 - "$commands" "${targets[@]}" <<'PY'
import json, sys
commands, targets = sys.argv[1], sys.argv[2:]
seen = {target: 0 for target in targets}
bad = []
for entry in json.load(open(commands)):
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    for target in targets:
        if f"CMakeFiles/{target}.dir/" in entry.get("output", command):
            seen[target] += 1
            if any(word in command for word in ("QT_GUI_LIB", "QT_WIDGETS_LIB", "/QtGui", "/QtWidgets")):
                bad.append(f"{target}: {entry['file']}")
missing = [target for target, count in seen.items() if not count]
if missing:
    sys.exit("smoke: no sources of " + ", ".join(missing))
if bad:
    sys.exit("smoke: compiled with Qt Gui or Qt Widgets:\n  " + "\n  ".join(bad))
print("smoke: %d sources of %d targets compiled without Qt Gui and Qt Widgets" % (sum(seen.values()), len(targets)))
PY

for binary in "$@"; do
    gui=$(ldd "$binary" | awk '{ print $1 }' | grep -E '^lib(Qt6(Gui|Widgets|OpenGL)|X11|xcb|EGL|GL)[.-]' || true)
    [ -z "$gui" ] || { echo "smoke: ${binary##*/} needs $(echo $gui)"; exit 1; }
done
echo "smoke: $# tests of the rules need no GUI library"
