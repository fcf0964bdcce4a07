#!/usr/bin/env bash
# Scripted runs of the form editor on the demo forms: a value changed in
# place and recalculated, a rename that rewrites the references, a content
# that would close a cycle, a read-only tax file, and the form chooser.
# (Random keys in the editor: random_keys.sh.)
#   form_editor.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" editor "$@"

INCOME="${START}2vi"           # Tax Forms, View/Edit Form, the Income form
LEAVE='<Esc><Esc><Esc>y'       # editor, menu, menu bar, exit question

# run NAME SCRIPT: in the demo folder NAME (made on first use).
run() {
    [ -d "$TMP/$1" ] || make_demo "$TMP/$1"
    play "$TMP/$1" "$2"
}
# shows BLOCK TEXT...: every text appears in the block (a box wraps long
# messages, so callers pass the pieces as they fall on the lines).
shows() {
    local block=$1
    shift
    for piece in "$@"; do printf '%s\n' "$block" | grep -qF -- "$piece" || return 1; done
}
# export_income NAME: the batch export of the Income form in folder NAME, as
# the file holds it (recalculated on its own).
export_income() { export_csv "$TMP/$1" --form=Income; }
status2() { printf '%s\n' "$1" | sed -n 3p; }

# --- A value typed over a cell, then Recalc: the total follows, on this
# form and on the form that reads it; the tax file keeps the new content.
run value "$INCOME<Down><Down><Down><snap>3000<Enter><snap><A-R><snap><A-F>m<snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "value: exit code $RC"
before=$(dump_block "$DUMP" 1)
typed=$(dump_block "$DUMP" 2)
after=$(dump_block "$DUMP" 3)
main=$(dump_block "$DUMP" 4)
status2 "$before" | grep -q 'BUSINESS:2400 ' || fail "value: status line 2 does not show BUSINESS:2400"
[ "$(figure "$typed" 'Business income')" = 3000 ] || fail "value: BUSINESS does not show 3000"
sed -n 2p <<<"$typed" | grep -q '║CALC ' || fail "value: no CALC after the change"
printf '%s\n' "$typed" | grep -F 'Total income' | grep -q '????????????' || fail "value: TOTAL not pending after the change"
sum=0
for label in 'Wages, salaries' 'Taxable interest' 'Dividends' 'Business income' 'Other income'; do
    v=$(figure "$after" "$label")
    [[ "$v" =~ ^-?[0-9]+$ ]] || { fail "value: no figure for $label"; v=0; }
    sum=$((sum + v))
done
total_before=$(figure "$before" 'Total income')
total_after=$(figure "$after" 'Total income')
[ "$total_after" = "$sum" ] || fail "value: total $total_after, the lines add up to $sum"
[ $((total_after - total_before)) -eq 600 ] || fail "value: total moved from $total_before to $total_after, not by 600"
sed -n 2p <<<"$after" | grep -q '║CALC ' && fail "value: CALC still shown after Recalc"
[ "$(figure "$main" 'Total income (Income form')" = "$total_after" ] || fail "value: the Main form does not show $total_after"
run value "$INCOME<Down><Down><Down><snap>$LEAVE"
status2 "$(dump_block "$DUMP" 1)" | grep -q 'BUSINESS:3000 ' || fail "value: the tax file read back does not hold 3000"
csv=$(export_income value)
grep -q '^Income,BUSINESS,Dollar amount,3000.00,' <<<"$csv" || fail "value: the export does not read 3000 from the file"
grep -q "^Income,TOTAL,Dollar amount,$total_after.00," <<<"$csv" || fail "value: the export's total is not $total_after"

# --- Rename BUSINESS to BIZ and change the references: TOTAL's equation
# is rewritten, in memory and in the file.
run rename "$INCOME<Down><Down><Down><Enter><S-Tab><S-Tab><S-Tab>BIZ<Enter><snap>c<Enter><Down><Down><Down><snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "rename: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'There are 1 cells which reference' || fail "rename: no rename menu"
status2 "$(dump_block "$DUMP" 2)" | grep -q 'TOTAL   :WAGES+INTEREST+DIVIDEND+BIZ+OTHER ' \
    || fail "rename: TOTAL not rewritten: $(status2 "$(dump_block "$DUMP" 2)")"
run rename "$INCOME<Down><Down><Down><snap><Down><Down><Down><snap>$LEAVE"
status2 "$(dump_block "$DUMP" 1)" | grep -q 'BIZ     :2400 ' || fail "rename: the file does not hold the new name"
status2 "$(dump_block "$DUMP" 2)" | grep -q 'TOTAL   :WAGES+INTEREST+DIVIDEND+BIZ+OTHER ' \
    || fail "rename: the file does not hold the rewritten reference"
csv=$(export_income rename)
grep -q '^Income,BIZ,' <<<"$csv" || fail "rename: the export has no BIZ"
grep -q '^Income,BUSINESS,' <<<"$csv" && fail "rename: the export still has BUSINESS"
grep -q '^Income,TOTAL,Dollar amount,44797.00,' <<<"$csv" || fail "rename: TOTAL does not add BIZ in the export"

# --- BUSINESS := TOTAL would make TOTAL depend on itself: refused with the
# message, and both cells stay uncalculated through Recalc.
run cycle "$INCOME<Down><Down><Down>TOTAL<Enter><snap><Enter><A-R><snap><Enter><snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "cycle: exit code $RC"
shows "$(dump_block "$DUMP" 1)" "Cell: 'BUSINESS' of Form:" "references itself" "through Cell: 'TOTAL' of Form:" \
    || fail "cycle: no refusal message"
dump_block "$DUMP" 2 | grep -q 'could not be' || fail "cycle: Recalc does not say cells could not be calculated"
last=$(dump_block "$DUMP" 3)
printf '%s\n' "$last" | grep -F 'Business income' | grep -q '????????????' || fail "cycle: BUSINESS shows a value"
printf '%s\n' "$last" | grep -F 'Total income' | grep -q '????????????' || fail "cycle: TOTAL shows a value"
sed -n 2p <<<"$last" | grep -q '║CALC ' || fail "cycle: CALC not shown"

# --- A read-only tax file: the editor opens in Protected mode, the mode
# menu refuses, typing is refused, and nothing is written.
make_demo "$TMP/ro"
chmod 444 "$TMP/ro/TELMIR.TAX"
cp "$TMP/ro/TELMIR.TAX" "$TMP/ro.orig"
run ro "${START}y2vi<snap><A-M><snap><Enter>5<snap><Enter><Down><snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "ro: exit code $RC"
sed -n 2p <<<"$(dump_block "$DUMP" 1)" | grep -q 'Edit mode: Protected ' || fail "ro: not in Protected mode"
dump_block "$DUMP" 1 | grep -q '│ Edit Cell │' && fail "ro: Edit Cell button shown in Protected mode"
shows "$(dump_block "$DUMP" 2)" 'Tax file is read-only. Edit mode' 'must be PROTECTED.' || fail "ro: mode menu not refused"
shows "$(dump_block "$DUMP" 3)" 'Edit not allowed in PROTECTED' || fail "ro: typing not refused"
status2 "$(dump_block "$DUMP" 4)" | grep -q 'INTEREST:' || fail "ro: cursor does not move between cells"
cmp -s "$TMP/ro/TELMIR.TAX" "$TMP/ro.orig" || fail "ro: the read-only file changed"

# --- Printing Fmt: "n" stores Newpage and moves down; "x" is refused.
run format "$INCOME<A-M>f<snap>n<snap>x<snap><Enter>$LEAVE"
[ "$RC" -eq 0 ] || fail "format: exit code $RC"
row_of_line() { dump_block "$DUMP" "$1" | sed -n "$(( $2 + 4 ))p"; }
row_of_line 1 3 | grep -q 'P$' || fail "format: line 3 does not show P"
row_of_line 2 3 | grep -q 'N$' || fail "format: line 3 does not show N after typing n"
sed -n 2p <<<"$(dump_block "$DUMP" 2)" | grep -q 'Cursor line:  4' || fail "format: cursor did not move down"
dump_block "$DUMP" 3 | grep -q 'Enter first letter of either' || fail "format: x not refused"
run format "$INCOME<A-M>f<snap>$LEAVE"
row_of_line 1 3 | grep -q 'N$' || fail "format: Newpage not kept in the file"

# --- Esc in the "Go to which form?" chooser closes the editor too.
run chooser "$INCOME<A-F><snap><Esc><snap><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "chooser: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Go to which form?' || fail "chooser: no chooser"
dump_block "$DUMP" 2 | sed -n 3p | grep -q 'Tax Forms' || fail "chooser: editor still open after Esc"

# --- The mouse: a click puts the cursor on the cell under it, a second
# click opens the cell edit window, a click on Quit leaves the editor.
run mouse "$INCOME<click:13,70><snap><click:13,70><snap><Esc><click:23,66><snap><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "mouse: exit code $RC"
status2 "$(dump_block "$DUMP" 1)" | grep -q 'TOTAL   :WAGES+INTEREST' || fail "mouse: click did not reach TOTAL"
dump_block "$DUMP" 2 | grep -q 'Cell Edit Window' || fail "mouse: second click did not open the window"
dump_block "$DUMP" 3 | sed -n 3p | grep -q 'Tax Forms' || fail "mouse: Quit button did not leave the editor"

finish "form editor runs"
