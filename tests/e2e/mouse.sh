#!/usr/bin/env bash
# One click, one action, on the real program: presses and releases come as
# a terminal's SGR reports do, the button held in between. A press on a menu
# entry that is not highlighted only highlights it; a press on the
# highlighted one runs it; its release does not answer the prompt that
# command puts up.
#   mouse.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" mouse "$@"

make_demo "$TMP/demo"
# Budget (title at row 3), then twice press and release on its second entry
# "Change Actual/Budget Months" (row 6, column 50) as SGR reports
# (button;column;row, M press, m release), a snap after each event; then
# the prompt, the menu and the menu bar are left (no preferences file:
# leaving is not confirmed).
PRESS='<sgr:0;50;6M>'
RELEASE='<sgr:0;50;6m>'
play "$TMP/demo" "$START<click:3,49><snap>$PRESS<snap>$RELEASE<snap>$PRESS<snap>$RELEASE<snap><Esc><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "exit code $RC: $(head -5 "$ERR")"
prompt='Months with ACTUAL category amts:'
dump_block "$DUMP" 1 | grep -q 'Change Actual/Budget Months' || fail "the Budget menu did not open"
dump_block "$DUMP" 2 | grep -q "$prompt" && fail "the first press ran the entry instead of highlighting it"
dump_block "$DUMP" 3 | grep -q "$prompt" && fail "the first release ran the entry"
dump_block "$DUMP" 4 | grep -q "$prompt" || fail "the press on the highlighted entry did not run it"
dump_block "$DUMP" 5 | grep -q "$prompt" || fail "the release answered the months prompt"
[ "$(dump_count "$DUMP")" -eq 6 ] || fail "$(dump_count "$DUMP") screens, not the 5 snaps and the last"

finish "one click, one action"
