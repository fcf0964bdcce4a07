#!/usr/bin/env bash
# The README's sample screens are those of the demo on the day they name:
# each drawn block of the README must stand, row for row, somewhere on one
# of the screens this run takes.
#   readme.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: readme.sh ORVEK_BINARY SOURCE_DIR}
SRC=${2:?usage: readme.sh ORVEK_BINARY SOURCE_DIR}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo
README="$SRC/README.md"
# The day the README's samples say they were taken on.
TODAY=$(sed -n 's/.*`ORVEK_TODAY=\([0-9][0-9-]*\)`.*/\1/p' "$README" | head -1)
[ -n "$TODAY" ] || { echo "FAIL: the README names no ORVEK_TODAY for its samples"; exit 1; }
export ORVEK_TODAY=$TODAY ORVEK_LP=true
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-readme.XXXXXX")
trap 'rm -rf "$TMP"' EXIT

"$MAKE_DEMO" "$TMP/work" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
# The months, their confirmation and the tax file as offered; the Tax Forms
# menu; the Main form; Setup / Loans; then out.
printf '%s' '<Enter><Enter><Enter>2<snap><Enter>m<snap><Esc>5<Down><Down><Down><Down><Enter><snap><Esc><Esc><Esc>' \
    > "$TMP/work/keys.txt"
(cd "$TMP/work" && ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt timeout 60 "$BIN" >out.txt 2>err.txt </dev/null)
RC=$?
[ "$RC" -eq 0 ] || { echo "FAIL: the run ended with $RC: $(cat "$TMP/work/err.txt")"; exit 1; }

python3 - "$README" "$TMP/work/dump.txt" <<'PY'
import sys

readme, dump = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
screens = []
rows = []
for line in dump.split("\n"):
    if line.startswith("-- beeps: "):
        screens.append(rows)
        rows = []
    else:
        rows.append(line)

# Indented blocks that draw a screen: they hold frame characters.
blocks, block = [], []
for line in readme.split("\n") + [""]:
    if line.startswith("    "):
        block.append(line[4:].rstrip())
        continue
    if block and any(c in "".join(block) for c in "╒╔┌"):
        blocks.append(block)
    block = []

def stands_on(block, screen):
    for top in range(len(screen) - len(block) + 1):
        first = screen[top]
        for left in range(len(first)):
            if all(screen[top + i][left:left + len(b)] == b for i, b in enumerate(block)):
                return True
    return False

failed = 0
for block in blocks:
    if not any(stands_on(block, s) for s in screens):
        print("FAIL: the README's screen starting", repr(block[0][:40]), "is not what the program shows")
        failed = 1
if len(blocks) < 3:
    print("FAIL: found", len(blocks), "screens in the README, expected 3")
    failed = 1
sys.exit(failed)
PY
