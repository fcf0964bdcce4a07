#!/usr/bin/env bash
# One click, one action, on the real program: presses and releases come as
# a terminal's SGR reports do, the button held in between. A press on a menu
# entry that is not highlighted only highlights it; a press on the
# highlighted one runs it; its release does not answer the prompt that
# command puts up.
#   mouse.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: mouse.sh ORVEK_BINARY SOURCE_DIR}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo
export ORVEK_TODAY=2026-12-22
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-mouse.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

"$MAKE_DEMO" "$TMP/demo" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
cd "$TMP/demo" || exit 1
# Budget (title at row 3), then twice press and release on its second entry
# "Change Actual/Budget Months" (row 6, column 50) as SGR reports
# (button;column;row, M press, m release), a snap after each event.
PRESS='<sgr:0;50;6M>'
RELEASE='<sgr:0;50;6m>'
printf '%s' "<Enter><Enter><Enter><click:3,49><snap>$PRESS<snap>$RELEASE<snap>$PRESS<snap>$RELEASE<snap><Esc>" > keys.txt
ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt timeout 60 "$BIN" >out.txt 2>err.txt </dev/null
dump_block() { awk -v n="$2" 'BEGIN{b=1} {if (b==n) print} /^-- beeps: /{b++}' dump.txt; }
prompt='Months with ACTUAL category amts:'
dump_block dump.txt 1 | grep -q 'Change Actual/Budget Months' || fail "the Budget menu did not open"
dump_block dump.txt 2 | grep -q "$prompt" && fail "the first press ran the entry instead of highlighting it"
dump_block dump.txt 3 | grep -q "$prompt" && fail "the first release ran the entry"
dump_block dump.txt 4 | grep -q "$prompt" || fail "the press on the highlighted entry did not run it"
dump_block dump.txt 5 | grep -q "$prompt" || fail "the release answered the months prompt"

# The wheel in the form editor on the Main form (cursor on line 3): a step
# down as a terminal reports it (button 65) is Down, a step up is Up; over
# the menu bar after leaving it does nothing.
printf '%s' "<Enter><Enter><Enter>2<Enter>m<sgr:65;30;10M><snap><wheel-up:10,30><snap><Esc><wheel-down:2,5><snap><Esc><Esc>" \
    > keys.txt
rm -f dump.txt
ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt timeout 60 "$BIN" >out.txt 2>err.txt </dev/null
rc=$?
[ "$rc" -eq 0 ] || fail "wheel: exit code $rc"
dump_block dump.txt 1 | grep -q 'Cursor line:  4' || fail "wheel: a step down did not move to line 4"
dump_block dump.txt 2 | grep -q 'Cursor line:  3' || fail "wheel: a step up did not move back to line 3"
dump_block dump.txt 3 | sed -n 3p | grep -q 'File      Tax Forms' || fail "wheel: the menu did not stay as it was"

[ "$FAILED" = 0 ] && echo "mouse: all passed"
exit "$FAILED"
