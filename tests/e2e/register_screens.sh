#!/usr/bin/env bash
# The register screens in scripted runs of the real program on the demo:
# a renamed expense category and a changed budget amount, checked in the
# bytes of TELMIR.REG and in the figures batch mode calculates from it; the
# title screen with and without the register file.
#   register_screens.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" register "$@"
need python3

# run NAME SCRIPT: on a fresh demo in $TMP/NAME, its register file kept as
# original.reg; run_empty NAME SCRIPT: in an empty folder.
run() {
    make_demo "$TMP/$1"
    cp "$TMP/$1/TELMIR.REG" "$TMP/$1/original.reg"
    play "$TMP/$1" "$2"
}
run_empty() {
    mkdir -p "$TMP/$1"
    play "$TMP/$1" "$2"
}
# tax_year CATEGORY_MONTHLY BUDGET_DECEMBER: whole dollars of a demo category
# with its actual January to November and the given December budget (cents).
tax_year() {
    python3 -c "
import sys
monthly, december = float(sys.argv[1]), int(sys.argv[2])
cents = sum(int(monthly * (1.0 + 0.02 * ((m * 7) % 5 - 2)) * 100.0 + 0.5) for m in range(1, 12)) + december
print((cents + 50) // 100)" "$1" "$2"
}

# Setup / Expenses: Medical (position 2) becomes Health. Budget /
# View/Edit Budget: Salary's December budget becomes 4,000.00. The cells
# reading register data are pending after each: the Income form shows
# "CALC", and its Recalc fails the cells reading @expense(Medical), with
# both boxes of the recalculation.
ELEVEN_DOWNS='<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>'
run change "$START<snap>5e<Down>Health<Enter><snap><Esc>4v<Enter>${ELEVEN_DOWNS}4000<Enter><snap><Esc>2vi<snap><A-R><snap><Enter><snap><Enter><snap><Esc><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "change: exit code $RC"
dump_block "$DUMP" 2 | grep -q ' Edit Income / Expense Categories ' || fail "change: no category editor"
dump_block "$DUMP" 2 | grep -q '2 Health      MED     Yes' || fail "change: the new name is not shown"
dump_block "$DUMP" 2 | grep -q 'Incomes: 4 / 6   Expenses: 6 / 8' || fail "change: help line"
dump_block "$DUMP" 3 | grep -q ' Income category: Salary ' || fail "change: no budget screen"
dump_block "$DUMP" 3 | grep -q 'December:    4000.00' || fail "change: December budget not shown"
dump_block "$DUMP" 3 | grep -q 'Totals:   41400.00' || fail "change: budget total not 11 x 3400 + 4000"
dump_block "$DUMP" 3 | grep -q 'Restore' || fail "change: no Restore button after a change"
dump_block "$DUMP" 4 | grep -q 'CALC' || fail "change: the form does not show CALC before Recalc"
dump_block "$DUMP" 4 | grep -q "Could not find" && fail "change: a message before Recalc"
dump_block "$DUMP" 5 | grep -q "Could not find" || fail "change: MEDICAL did not fail after the rename"
dump_block "$DUMP" 5 | grep -q "MEDICAL" || fail "change: the failing cell is not named"
dump_block "$DUMP" 6 | grep -q 'could not be' || fail "change: no count of failed cells"

# The file keeps its size; only Salary (income 1) and Medical (expense 2)
# differ, and the rest of the file is byte for byte what it was.
python3 - "$TMP/change/original.reg" "$TMP/change/TELMIR.REG" <<'PY' || fail "change: register bytes"
import struct, sys
a = open(sys.argv[1], 'rb').read()
b = open(sys.argv[2], 'rb').read()
assert len(a) == len(b), (len(a), len(b))
word = lambda o: struct.unpack_from('<h', a, o)[0]
E, I, A, M = word(18), word(20), word(22), word(24)
salary = 11562 + 56 * M + 234 * A + 164 * 1
medical = 11562 + 56 * M + 234 * A + 164 * I + 164 * 2
changed = [k for k in range(len(a)) if a[k] != b[k]]
assert changed, "nothing was written"
outside = [k for k in changed if not (salary <= k < salary + 164 or medical <= k < medical + 164)]
assert not outside, "bytes changed outside the two records: %s" % outside[:10]
assert b[medical + 118:medical + 129] == b'Health    \0', b[medical + 118:medical + 129]
assert struct.unpack_from('<i', b, salary + 52 + 4 * 12)[0] == 400000
assert any(salary <= k < salary + 164 for k in changed) and any(medical <= k < medical + 164 for k in changed)
PY

# Batch mode reads the changed file: WAGES is Salary's actual January to
# November (the months the run accepted) plus the new December budget,
# worked out here from the demo's monthly figures and rounded to whole
# dollars as the Income form rounds; MEDICAL has no value.
export_csv "$TMP/change" > "$TMP/change/export.csv"
wages=$(tax_year 3437.50 400000)
want="$wages.00"
[ "$(value Income WAGES "$TMP/change/export.csv")" = "$want" ] || \
    fail "change: WAGES $(value Income WAGES "$TMP/change/export.csv"), expected $want"
[ "$(value Deductions MEDICAL "$TMP/change/export.csv")" = "" ] || fail "change: MEDICAL still has a value"
# In the program itself the Income form shows the new figure after Recalc.
[ "$(figure "$(dump_block "$DUMP" 7)" 'Wages, salaries')" = "$wages" ] || \
    fail "change: the form shows WAGES $(figure "$(dump_block "$DUMP" 7)" 'Wages, salaries'), expected $wages"

# Ctrl-L in the in-place content edit of Other income (an empty cell):
# "@income(", the Interest category found by typing "int", ")+", then the
# cell BUSINESS of the form being edited (no form name in front).
run paste "${START}2vi<Down><Down><Down><Down>@income(<C-L>bint<snap><Enter>)+<C-L>c<Enter><Down><Down><Down><snap><Enter><snap><Enter><A-R><snap><Esc><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "paste: exit code $RC"
dump_block "$DUMP" 1 | grep -q ' Incomes / Expenses ' || fail "paste: no category list window"
dump_block "$DUMP" 1 | grep -q '║ Int  ' || fail "paste: typed text not shown as the found name's start"
dump_block "$DUMP" 2 | grep -q 'Paste (insert) cell name.' || fail "paste: no cell name list"
dump_block "$DUMP" 3 | grep -q 'OTHER   :@income(Interest)+BUSINESS ' || fail "paste: content not pasted"
other=$(( $(tax_year 26.00 2500) + 2400 ))
[ "$(figure "$(dump_block "$DUMP" 4)" 'Other income')" = "$other" ] || \
    fail "paste: OTHER shows $(figure "$(dump_block "$DUMP" 4)" 'Other income'), expected $other"

# The title screen while the register file is read: the framed name, the
# version and the data year on row 16.
run title "<snap>$START<Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "title: exit code $RC"
dump_block "$DUMP" 1 | sed -n 9p | grep -q '│  T   E   L   M   I   R  │' || fail "title: no package name on row 9"
dump_block "$DUMP" 1 | sed -n 16p | grep -q ' 2026 ' || fail "title: no year on row 16"
dump_block "$DUMP" 1 | sed -n 18p | grep -q ' Version  4\.01 ' || fail "title: no version on row 18"

# Without TELMIR.REG (the search given up, proceeding without it) the
# title comes after the question and its year line stays empty.
run_empty title_without '<Esc>y<snap><Enter>c<Enter><Esc><Esc>y'
[ "$RC" -eq 0 ] || fail "title_without: exit code $RC"
dump_block "$DUMP" 1 | sed -n 9p | grep -q 'T   E   L   M   I   R' || fail "title_without: no title screen"
dump_block "$DUMP" 1 | sed -n 16p | grep -q '│ │ │                                              │ │ │' \
    || fail "title_without: row 16 is not empty: $(dump_block "$DUMP" 1 | sed -n 16p)"

finish "register screens"
