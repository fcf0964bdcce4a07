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

# The wheel in the form editor on the Main form (cursor on line 3): a step
# down as a terminal reports it (button 65) is Down, a step up is Up; over
# the menu bar after leaving it does nothing.
play "$TMP/demo" "$START""2<Enter>m<sgr:65;30;10M><snap><wheel-up:10,30><snap><Esc><wheel-down:2,5><snap><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "wheel: exit code $RC: $(head -5 "$ERR")"
dump_block "$DUMP" 1 | grep -q 'Cursor line:  4' || fail "wheel: a step down did not move to line 4"
dump_block "$DUMP" 2 | grep -q 'Cursor line:  3' || fail "wheel: a step up did not move back to line 3"
dump_block "$DUMP" 3 | sed -n 3p | grep -q 'File      Tax Forms' || fail "wheel: the menu did not stay as it was"

finish "one click, one action; the wheel"
