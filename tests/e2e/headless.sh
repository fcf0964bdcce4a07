#!/usr/bin/env bash
# Scripted runs of the real program on the headless device: exit codes and
# screen dumps for an orderly end, a script that runs out, a bad script and
# the break key.
#   headless.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" headless "$@"

# run NAME SCRIPT [ARGS...]: runs the program in a fresh demo folder of its
# own, with the preferences of a user who wants leaving confirmed; sets RC,
# DUMP, ERR. run_plain: the demo with no TELMIR.CFG. run_printing NAME
# DESTINATION PRINTER_TYPE SCRIPT: with that printout destination and
# printer type. run_empty: in an empty folder.
run() {
    make_demo "$TMP/$1"
    write_prefs "$TMP/$1"
    play "$TMP/$1" "${@:2}"
}
run_plain() {
    make_demo "$TMP/$1"
    play "$TMP/$1" "${@:2}"
}
run_printing() {
    make_demo "$TMP/$1"
    write_prefs "$TMP/$1" "Printout destination=$2" "Printer type=$3"
    play "$TMP/$1" "${@:4}"
}
run_empty() {
    mkdir -p "$TMP/$1"
    play "$TMP/$1" "${@:2}"
}

# Orderly end: the menu, Esc twice, Yes.
run quit "$START<snap><Esc><Esc><snap>y"
[ "$RC" -eq 0 ] || fail "quit: exit code $RC"
[ "$(dump_count "$DUMP")" -eq 3 ] || fail "quit: expected 3 dumps"
dump_block "$DUMP" 1 | sed -n 3p | grep -q 'File      Tax Forms       Tax Tables      Budget       Setup' \
    || fail "quit: menu bar not on row 3"
dump_block "$DUMP" 2 | grep -q 'Do you want to exit to the' || fail "quit: no exit question"
dump_block "$DUMP" 3 | head -1 | grep -q 'v4\.01 *$' || fail "quit: no sign-off line on row 1"
bad=0
while IFS= read -r line; do
    [ "$(printf '%s' "$line" | LC_ALL=C.UTF-8 wc -m)" -eq 80 ] || bad=$((bad + 1))
done < <(dump_block "$DUMP" 1 | head -25)
[ "$bad" -eq 0 ] || fail "quit: $bad dump rows are not 80 characters"

# A script that runs out ends the program with exit code 3 and a dump.
run runs_out "$START"
[ "$RC" -eq 3 ] || fail "runs_out: exit code $RC, expected 3"
[ -s "$DUMP" ] || fail "runs_out: no dump written"

# An unknown key name is refused with its position and exit code 2.
run_empty bad_name $'ab\n  <Bogus>'
[ "$RC" -eq 2 ] || fail "bad_name: exit code $RC, expected 2"
grep -q 'line 2' "$ERR" || fail "bad_name: message does not name the position: $(cat "$ERR")"

# The break key neither ends the program nor leaves anything behind; it beeps.
run brk "$START<C-Break><snap><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "brk: exit code $RC"
dump_block "$DUMP" 1 | grep -q '^-- beeps: 1$' || fail "brk: expected one beep after the break key"
dump_block "$DUMP" 1 | sed -n 1p | grep -q '^╒═' || fail "brk: row 1 not repaired"

# Ctrl+M asks to print the screen over the menu and, answered No, leaves the
# menu exactly as it was.
run prtsc "$START<snap><C-M><snap><Enter><snap><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "prtsc: exit code $RC"
dump_block "$DUMP" 2 | grep -q 'Print the current screen?' || fail "prtsc: no question"
[ "$(dump_block "$DUMP" 1 | head -25)" = "$(dump_block "$DUMP" 3 | head -25)" ] || fail "prtsc: menu not restored"

# Without TELMIR.REG: abort the search, proceed without it, then create a
# new tax file through the dialogs; an empty file of 400 bytes is left.
run_empty no_register '<Esc><snap>y<Enter><snap>c<Enter><snap><Esc><Esc>y'
[ "$RC" -eq 0 ] || fail "no_register: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Do you want to proceed without' || fail "no_register: no proceed-without question"
dump_block "$DUMP" 2 | grep -q 'C-Create new file' || fail "no_register: no create offer"
dump_block "$DUMP" 3 | sed -n 3p | grep -q 'Tax Forms' || fail "no_register: no menu after creating"
[ "$(stat -c %s "$TMP/no_register/TELMIR.TAX" 2>/dev/null)" = 400 ] || fail "no_register: new TELMIR.TAX is not 400 bytes"

# On the demo: the months prompt and its confirmation, Save Tax File, then
# Change Tax File to a new file created through the dialogs. The demo's own
# file is saved unchanged and the new one is an empty tax file.
# The first snap is taken on the title screen, the second (after a Home
# that leaves the field as it is) on the months prompt.
run change "<snap><Home><snap><Enter><snap><Enter><Enter>1s1cy<BS><BS><BS><BS><BS><BS><BS><BS><BS><BS>NEW.TAX<Enter>c<Enter><snap><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "change: exit code $RC"
dump_block "$DUMP" 2 | grep -q 'Months with ACTUAL category amts: January:November' || fail "change: months prompt"
dump_block "$DUMP" 3 | grep -q 'Are these correct?' || fail "change: no confirmation"
dump_block "$DUMP" 3 | grep -q 'Actual vs. Budget category amounts' || fail "change: no actual/budget table"
dump_block "$DUMP" 4 | sed -n 3p | grep -q 'Tax Forms' || fail "change: no menu after the change"
[ "$(stat -c %s "$TMP/change/NEW.TAX" 2>/dev/null)" = 400 ] || fail "change: NEW.TAX is not 400 bytes"
make_demo "$TMP/fresh_demo"
cmp -s "$TMP/change/TELMIR.TAX" "$TMP/fresh_demo/TELMIR.TAX" || fail "change: the demo tax file changed"
cmp -s "$TMP/change/TELMIR.REG" "$TMP/fresh_demo/TELMIR.REG" || fail "change: the register file changed"

# Esc at the months prompt asks to leave; Yes ends the program.
run months_esc '<Esc><snap>y'
[ "$RC" -eq 0 ] || fail "months_esc: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Do you want to exit to the' || fail "months_esc: no exit question"

# Graphics mode asked on the command line: no graphics display here, so the
# warning comes first and the program goes on in text mode.
run graphics "<snap><Enter>$START<Esc><Esc>y" g
[ "$RC" -eq 0 ] || fail "graphics: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Graphics mode requires a color' || fail "graphics: no warning"

# Style Parameters: "n" on Income's Round Off is written at once; the batch
# export of the saved file then shows Income's amounts with cents. An
# answer that is neither Yes nor No is refused.
run style "${START}2s<snap>n<Enter><snap><Right><Enter><BS><BS><BS>x<Enter><snap><Enter><Esc>y<Esc><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "style: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Form Name      Round Off     Underline Amounts' || fail "style: no column heading"
dump_block "$DUMP" 2 | grep -q 'Income             No               Yes' || fail "style: Round Off not changed"
dump_block "$DUMP" 3 | grep -q "Please enter 'Yes' or 'No'." || fail "style: no refusal"
grep -q '^Income,BUSINESS,Dollar amount,2400.00," *2400.00"$' <(cd "$TMP/style" && "$BIN" --export=csv TELMIR.TAX 2>/dev/null) \
    || fail "style: Round Off off was not saved"

# Without TELMIR.CFG leaving is not confirmed: Esc twice ends the program.
run_plain no_cfg "$START<Esc><Esc>"
[ "$RC" -eq 0 ] || fail "no_cfg: exit code $RC"
grep -q 'Do you want to exit to the' "$DUMP" && fail "no_cfg: asked to confirm leaving"
tail -30 "$DUMP" | grep -q 'v4\.01 *$' || fail "no_cfg: no sign-off line"

# Print Form(s), all forms, the remembered style, to TELMIR.OUT: every form
# ends with a form-feed line, and no form-feed byte is written. Keys typed
# ahead would interrupt the printing, so the snap holds them back.
run_printing print_file File 'Daisy Wheel' "$START"'2p<Enter><Enter><snap><Esc><Esc>y'
[ "$RC" -eq 0 ] || fail "print_file: exit code $RC"
OUT="$TMP/print_file/TELMIR.OUT"
[ "$(grep -c '^<< FORM FEED >>'$'\r''$' "$OUT" 2>/dev/null)" -ge 2 ] || fail "print_file: no form-feed lines"
grep -q 'INCOME SUMMARY' "$OUT" || fail "print_file: form text missing"
grep -q $'\f' "$OUT" && fail "print_file: a form-feed byte in the file"

# Print Form(s) of the Income form alone, in each style, to TELMIR.OUT:
# the file must be exactly the reference written from the form's text and
# the demo's known figures (tests/e2e/reference/income_style*.txt). The
# style menu starts on style 2.
REF="$SRC/tests/e2e/reference"
for style in 1 2 3 4; do
    case $style in 1) pick='<Up><Enter>' ;; 2) pick='<Enter>' ;; 3) pick='<Down><Enter>' ;; 4) pick='<Down><Down><Enter>' ;; esac
    run_printing "print_style$style" File 'Daisy Wheel' "$START"'2p<Down><Enter>'"$pick"'<snap><Esc><Esc>y'
    [ "$RC" -eq 0 ] || fail "print_style$style: exit code $RC"
    cmp -s "$TMP/print_style$style/TELMIR.OUT" "$REF/income_style$style.txt" \
        || fail "print_style$style: TELMIR.OUT differs from the reference: $(diff <(cat -A "$REF/income_style$style.txt") <(cat -A "$TMP/print_style$style/TELMIR.OUT") | head -5)"
done

# Print Form(s) to the printer: each page goes to the spooler client as its
# own job, ending in the form feed. A dot-matrix printer does not pause.
mkdir -p "$TMP/lp"
printf '#!/bin/sh\nn=$(ls "%s" | grep -c "^job")\ncat > "%s/job$n"\n' "$TMP/lp" "$TMP/lp" > "$TMP/lp/fake_lp"
chmod +x "$TMP/lp/fake_lp"
ORVEK_LP="$TMP/lp/fake_lp" run_printing print_lp Printer 'Dot Matrix' "$START"'2p<Enter><Enter><snap><Esc><Esc>y'
[ "$RC" -eq 0 ] || fail "print_lp: exit code $RC"
[ "$(ls "$TMP/lp" | grep -c '^job')" -ge 3 ] || fail "print_lp: not one job per page"
grep -q 'INCOME SUMMARY' "$TMP/lp/job0" 2>/dev/null || fail "print_lp: first page missing"
[ "$(tail -c 1 "$TMP/lp/job0" | od -An -c | tr -d ' ')" = '\f' ] || fail "print_lp: a page does not end in its form feed"

# Setup / User Preferences, Save: TELMIR.CFG is written again, 11 lines.
run_plain prefs "$START"'5u<snap><Enter><Esc><Esc>'
[ "$RC" -eq 0 ] || fail "prefs: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'User Preferences' || fail "prefs: no form"
[ "$(grep -c $'\r''$' "$TMP/prefs/TELMIR.CFG" 2>/dev/null)" = 11 ] || fail "prefs: TELMIR.CFG not saved with 11 lines"

finish "headless runs"
