#!/usr/bin/env bash
# The form editor's structural edits in the real program on the demo: a new
# form whose cells read other forms' cells, a cell moved, lines deleted, the
# form cloned and the original deleted. After each step the saved tax file
# is read back by the engine: the structure check, the batch export for the
# values, the batch print for where the cells sit on their lines.
#   placement.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" placement "$@"
make_demo "$TMP/demo"
cd "$TMP/demo" || exit 1

LEAVE='<Esc><Esc><Esc>y'       # editor, menu, menu bar, exit question
run() { play . "$1"; }
# printed FORM: the form as the batch print lays it out, one line per form line.
printed() {
    rm -f out.prn
    "$BIN" --print="$1" --style=2 --to=out.prn --register=TELMIR.REG TELMIR.TAX >/dev/null 2>&1
    tr -d '\r' < out.prn | grep -v 'FORM FEED'
}
# ends LINE_TEXT: the column of the last character of a printed line (0 when blank).
ends() { printf '%s\n' "$1" | sed 's/ *$//' | awk '{ print length($0) }'; }
line_of() { printf '%s\n' "$1" | sed -n "$2p"; }
# structure STEP: the engine's structure check on the saved file (records
# owned once, the free list, dependents against equations, lines and cells).
structure() { "$CHECK" TELMIR.TAX > check.txt 2>&1 || fail "$1: structure check: $(head -5 check.txt)"; }

# The demo has the 15 forms a tax file may hold: Charity, which no form
# reads, makes room.
run "${START}2dh<snap><Enter><snap><Enter><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "room: exit code $RC"
export_csv . | grep -q '^Charity,' && fail "room: Charity still has cells"
structure room

# --- A new form: INC reads Income.TOTAL on line 1 at column 1; HALF = INC/2
# on line 2 at column 6; TAXPLUS reads Main.TAX on line 3; line 4 has text
# and EXTRA at column 20. Enter on the last line makes each next line.
CELL_OK='<Enter><Enter>'  # Content left for Width, then Ok
run "${START}2cNewForm<Enter>\
<F5>INC<Enter><Tab>Income.TOTAL${CELL_OK}<Enter>\
<Enter><F5>HALF<Enter><Tab>INC/2${CELL_OK}<Right><Right><Right><Right><Right><snap><Enter>\
<Enter><F5>TAXPLUS<Enter><Tab>Main.TAX+HALF${CELL_OK}<Enter>\
<Enter>Extra<F5>EXTRA<Enter><Tab>7${CELL_OK}<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Enter>\
${LEAVE}"
[ "$RC" -eq 0 ] || fail "create: exit code $RC"
dump_block "$DUMP" 1 | grep -q '║     XXXXXXXXXX ' || fail "create: no placeholder at column 6 of line 2"
inc=$(value NewForm INC)
[ -n "$inc" ] && [ "$inc" = "$(value Income TOTAL)" ] || fail "create: INC $inc is not Income's total $(value Income TOTAL)"
half=$(value NewForm HALF)
awk -v h="$half" -v i="$inc" 'BEGIN { d = h * 2 - i; exit !(d >= -1 && d <= 1) }' || fail "create: HALF $half is not half of $inc"
taxplus=$(value NewForm TAXPLUS)
awk -v t="$taxplus" -v m="$(value Main TAX)" -v h="$half" 'BEGIN { exit !(t == m + h) }' \
    || fail "create: TAXPLUS $taxplus is not Main.TAX $(value Main TAX) + HALF $half"
[ "$(value NewForm EXTRA)" = "7.00" ] || fail "create: EXTRA is $(value NewForm EXTRA)"
form=$(printed NewForm)
[ "$(ends "$(line_of "$form" 1)")" = 10 ] || fail "create: INC does not end at column 10"
[ "$(ends "$(line_of "$form" 2)")" = 15 ] || fail "create: HALF does not end at column 15"
line_of "$form" 4 | grep -q '^Extra ' || fail "create: line 4 lost its text"
[ "$(ends "$(line_of "$form" 4)")" = 29 ] || fail "create: EXTRA does not end at column 29"
structure create

# --- Move TAXPLUS from line 3 to line 2, column 20, with Position and Lock
# Position. Its equation and value go with it.
RIGHT19=$(printf '<Right>%.0s' $(seq 19))
run "${START}2vf<A-M>c<Down><Down><A-P><snap><Up>${RIGHT19}<A-L>${LEAVE}"
[ "$RC" -eq 0 ] || fail "move: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Cancel move' || fail "move: no Cancel move button"
form=$(printed NewForm)
[ "$(ends "$(line_of "$form" 2)")" = 29 ] || fail "move: TAXPLUS does not end at column 29 of line 2"
line_of "$form" 2 | cut -c1-15 | grep -q "${half%.00}\$" || fail "move: HALF left line 2"
[ "$(ends "$(line_of "$form" 3)")" = 0 ] || fail "move: line 3 is not blank"
[ "$(value NewForm TAXPLUS)" = "$taxplus" ] || fail "move: TAXPLUS is $(value NewForm TAXPLUS), was $taxplus"
structure move

# --- Delete line 4 (its cell read by none: the question says so) and then
# the blank line 3, which goes without a question.
run "${START}2vf<A-M>l<Down><Down><Down><Del><snap>y<Del><snap>${LEAVE}"
[ "$RC" -eq 0 ] || fail "delete line: exit code $RC"
words 1 | grep -q 'There are no cells referencing the cell(s) in this line. DELETE LINE?' || fail "delete line: no question"
words 2 | grep -q 'DELETE LINE?' && fail "delete line: the blank line asked"
words 2 | grep -q 'Total lines: 2 ' || fail "delete line: the form does not have 2 lines"
export_csv . | grep -q '^NewForm,EXTRA,' && fail "delete line: EXTRA is still there"
[ "$(printed NewForm | wc -l)" = 2 ] || fail "delete line: the print does not have 2 lines"
[ "$(value NewForm TAXPLUS)" = "$taxplus" ] || fail "delete line: TAXPLUS changed"
structure "delete line"

# --- Clone NewForm as Copy, then delete NewForm: Copy computes what NewForm
# did and keeps its layout.
# (A snap before each answer: a caution box drops keys typed ahead of it.)
run "${START}2ff<snap><Enter>Copy<Enter><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "clone: exit code $RC"
for c in INC HALF TAXPLUS; do
    [ "$(value Copy $c)" = "$(value NewForm $c)" ] || fail "clone: Copy.$c $(value Copy $c) is not $(value NewForm $c)"
done
[ "$(printed Copy)" = "$(printed NewForm)" ] || fail "clone: Copy does not print as NewForm"
structure clone
before=$(printed NewForm)
run "${START}2df<snap><Enter><snap><Enter><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "delete form: exit code $RC"
words 1 | grep -q 'NewForm contains 2 lines and 3 cells. DELETE it?' || fail "delete form: question"
export_csv . | grep -q '^NewForm,' && fail "delete form: NewForm still has cells"
[ "$(value Copy TAXPLUS)" = "$taxplus" ] || fail "delete form: Copy.TAXPLUS is $(value Copy TAXPLUS), not $taxplus"
[ "$(printed Copy)" = "$before" ] || fail "delete form: Copy's layout changed"
structure "delete form"
"$BIN" --recalc --register=TELMIR.REG TELMIR.TAX >/dev/null 2>&1 || fail "delete form: the file does not recalculate cleanly"

finish "structural edits"
