#!/usr/bin/env bash
# The trace window on the demo: F9 on a cell of the main form shows where
# its figure comes from, Right opens a source, Enter goes to a source on
# another form, and from there "goes into" leads back; the mouse does the
# same with two clicks. The figures shown are the batch explanation's.
#   trace_window.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" trace "$@"

MAIN="${START}2vm"             # Tax Forms, View/Edit Form, the Main form
LEAVE='<Esc><Esc><Esc>y'
INCOME_CELL='<Down><Down><Down>'  # from TAXPAYER to INCOME
status2() { printf '%s\n' "$1" | sed -n 3p; }
title() { printf '%s\n' "$1" | sed -n 1p; }

make_demo "$TMP/keys"
play "$TMP/keys" "$MAIN$INCOME_CELL<F9><snap><Down><Right><snap><Down><Enter><snap><F9><Tab><Down><Right><Down><Down><snap><Enter><snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "keys: exit code $RC"
opened=$(dump_block "$DUMP" 1)
grown=$(dump_block "$DUMP" 2)
gone=$(dump_block "$DUMP" 3)
into=$(dump_block "$DUMP" 4)
back=$(dump_block "$DUMP" 5)
grep -q 'Trace: Main.INCOME' <<<"$opened" || fail "keys: no trace window titled Main.INCOME"
grep -q '\[Comes from\]' <<<"$opened" || fail "keys: the window does not start on comes from"
# What the window shows is what --explain prints, line for line.
explained=$(cd "$TMP/keys" && "$BIN" --explain=Main.INCOME --register=TELMIR.REG TELMIR.TAX 2>/dev/null)
total_line=$(grep -m1 'Income.TOTAL = ' <<<"$explained" | sed -E 's/^ +//')
wages_line=$(grep -m1 'Income.WAGES = ' <<<"$explained" | sed -E 's/^ +//')
[ -n "$total_line" ] && [ -n "$wages_line" ] || fail "keys: --explain has no Income.TOTAL or Income.WAGES line"
grep -qF -- "+ $total_line" <<<"$opened" || fail "keys: the closed source is not shown as '+ $total_line'"
grep -qF -- "- $total_line" <<<"$grown" || fail "keys: Right did not open Income.TOTAL"
grep -qF -- "+ $wages_line" <<<"$grown" || fail "keys: Income.WAGES is not among its sources"
grep -q 'Trace:' <<<"$gone" && fail "keys: the window stayed open after Enter"
title "$gone" | grep -q ' Income ' || fail "keys: Enter did not open the Income form"
status2 "$gone" | grep -q 'WAGES   :@income(Salary)' || fail "keys: the cursor is not on WAGES"
grep -q '\[Goes into\]' <<<"$into" || fail "keys: Tab did not switch to goes into"
grep -q 'Main.INCOME = ' <<<"$into" || fail "keys: Main.INCOME is not among what WAGES goes into"
title "$back" | grep -q ' Main ' || fail "keys: going back did not open the Main form"
status2 "$back" | grep -q 'INCOME  :Income.TOTAL' || fail "keys: the cursor is not back on INCOME"

# The mouse: a click highlights a row, a second click on it goes there.
# Rows from the top of the screen: the window's title is row 3, its first
# tree row 6, so the second source row is 7.
make_demo "$TMP/mouse"
play "$TMP/mouse" "$MAIN$INCOME_CELL<F9><click:7,20><snap><click:7,20><snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "mouse: exit code $RC"
clicked=$(dump_block "$DUMP" 1)
went=$(dump_block "$DUMP" 2)
printf '%s\n' "$clicked" | sed -n 21p | grep -q 'Income.TOTAL = ' || fail "mouse: the click did not highlight Income.TOTAL"
title "$went" | grep -q ' Income ' || fail "mouse: the second click did not go to the Income form"
status2 "$went" | grep -q 'TOTAL   :WAGES+INTEREST' || fail "mouse: the cursor is not on TOTAL"

# F9 in the cell edit window traces the cell being edited; Esc leaves the
# trace and the window goes on.
make_demo "$TMP/window"
play "$TMP/window" "$MAIN$INCOME_CELL<Enter><F9><snap><Esc><snap><Esc>$LEAVE"
grep -q 'Trace: Main.INCOME' <<<"$(dump_block "$DUMP" 1)" || fail "window: F9 in the cell edit window shows no trace"
grep -q 'Trace:' <<<"$(dump_block "$DUMP" 2)" && fail "window: Esc did not close the trace"

# Enter there leaves the cell edit window and goes to the chosen cell.
play "$TMP/window" "$MAIN$INCOME_CELL<Enter><F9><Down><Enter><snap>$LEAVE"
went=$(dump_block "$DUMP" 1)
title "$went" | grep -q ' Income ' || fail "window: Enter in its trace did not open the Income form"
status2 "$went" | grep -q 'TOTAL   :WAGES+INTEREST' || fail "window: the cursor is not on Income.TOTAL"

finish "the trace window"
