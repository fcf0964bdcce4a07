#!/usr/bin/env bash
# Two copies of the real program on one folder. The first runs in a
# terminal and changes a value (written to the tax file at once); a second,
# headless, is told who holds TELMIR.REG and TELMIR.TAX, opens both
# read-only, sees the first one's saved change, and can save nothing. A
# second copy that answers No stops without touching anything. The first
# then leaves, and its change is in the file.
#
#   terminal_two_programs.sh ORVEK_BINARY SOURCE_DIR
set -u

TIMEOUT=${TIMEOUT:-10}
KEY_DELAY=0.3
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" two "$@"
NAME=two
PANE_TERM=screen
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_pane.sh"
squeezed() { pane | tr -d ' \n│─┌┐└┘╔╗╚╝║═╒╕╘╛╓╖╙╜'; }
squeezed_has() { squeezed | grep -qF -- "$1"; }
wait_for() { wait_until "$1" squeezed_has "$(printf '%s' "$1" | tr -d ' ')"; }

WORK=$TMP/work
make_demo "$WORK"
pane_runner "$WORK"
start_pane --remain "$TMP/run.sh"

# The first copy: to the main menu, then the Income form's BUSINESS cell
# set to 3000 (the cell is written as the command ends).
wait_for "Months with ACTUAL" || exit 1
send_keys Enter Enter Enter
wait_for "Tax Tables" || exit 1
send_keys 2 v i
wait_for "Edit mode" || exit 1
send_keys Down Down Down 3 0 0 0 Enter
sleep 0.5
grep -q '^Income,BUSINESS,Dollar amount,3000.00,' <(export_csv "$WORK" --form=Income) \
    || fail "the first copy's change is not in the file while it runs"
tax_before=$(md5sum <"$WORK/TELMIR.TAX")
reg_before=$(md5sum <"$WORK/TELMIR.REG")

# The second copy, headless: Yes (the default) to opening each file
# read-only, the months, the tax file; Save Tax File is refused; then leave.
PLAY_AS=2 play "$WORK" "<snap><Enter>$START<snap><Enter><snap>1s<snap><Enter><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "second copy: exit code $RC ($(cat "$ERR"))"
words 1 | grep -qE 'TELMIR\.REG is in use by process [0-9]+ \(orvek\)\. Open it read-only\?' \
    || fail "second copy: not told who holds TELMIR.REG: $(words 1)"
words 2 | grep -qE 'TELMIR\.TAX is in use by process [0-9]+ \(orvek\)\. Open it read-only\?' \
    || fail "second copy: not told who holds TELMIR.TAX: $(words 2)"
words 4 | grep -qF "No 'save' necessary since file is protected from writing." \
    || fail "second copy: the save was not refused: $(words 4)"
[ "$(md5sum <"$WORK/TELMIR.TAX")" = "$tax_before" ] || fail "the second copy wrote to TELMIR.TAX"
[ "$(md5sum <"$WORK/TELMIR.REG")" = "$reg_before" ] || fail "the second copy wrote to TELMIR.REG"
[ ! -e "$WORK/TELMIR.TAX-journal" ] || fail "a journal was left beside TELMIR.TAX"

# A third copy that answers No to the first question goes on without the
# register, and No to the tax file's question opens no tax file (and then
# leaves).
PLAY_AS=3 play "$WORK" "<snap>n<snap>y<snap><Enter><snap>n<snap>y"
[ "$RC" -eq 0 ] || fail "third copy: exit code $RC ($(cat "$ERR"))"
words 1 | grep -qF 'TELMIR.REG is in use by' || fail "third copy: no question about TELMIR.REG"
words 2 | grep -qF 'Do you want to proceed without' || fail "third copy: not asked to go on without it"
words 4 | grep -qF 'TELMIR.TAX is in use by' || fail "third copy: no question about TELMIR.TAX"
[ "$(md5sum <"$WORK/TELMIR.TAX")" = "$tax_before" ] || fail "the third copy wrote to TELMIR.TAX"
[ "$(md5sum <"$WORK/TELMIR.REG")" = "$reg_before" ] || fail "the third copy wrote to TELMIR.REG"

# The first copy leaves; its change stays, and the file is sound.
send_keys Escape Escape Escape y
if wait_until "the program to end" test -s "$TMP/rc"; then
    [ "$(cat "$TMP/rc")" = 0 ] || { fail "first copy: exit code $(cat "$TMP/rc")"; show_pane; }
fi
grep -q '^Income,BUSINESS,Dollar amount,3000.00,' <(export_csv "$WORK" --form=Income) \
    || fail "the first copy's change was lost"
"$CHECK" "$WORK/TELMIR.TAX" || fail "the tax file does not pass the structure check"

finish "two programs on one folder"
