#!/usr/bin/env bash
# Batch mode on the demo: rows and values of the export against figures
# worked out here from the demo's own contents, JSON that parses, --recalc,
# and files that cannot be read giving exit 2 with a message and no change.
#   batch.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: batch.sh ORVEK_BINARY SOURCE_DIR}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo
export ORVEK_TODAY=2026-12-22
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-batch.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

"$MAKE_DEMO" "$TMP/demo" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
cd "$TMP/demo" || exit 1
cp TELMIR.TAX "$TMP/original.tax"
cp TELMIR.REG "$TMP/original.reg"

# value FILE FORM CELL: the value column of one CSV row.
value() { awk -F, -v f="$2" -v c="$3" '$1 == f && $2 == c { print $4 }' "$1"; }

# With the register file every cell calculates.
"$BIN" --export=csv --register=TELMIR.REG TELMIR.TAX >"$TMP/all.csv" 2>"$TMP/all.err"
rc=$?
[ "$rc" = 0 ] || fail "export with the register: exit $rc: $(cat "$TMP/all.err")"
[ "$(head -n 1 "$TMP/all.csv")" = "form,cell,type,value,display" ] || fail "CSV heading: $(head -n 1 "$TMP/all.csv")"
[ "$(value "$TMP/all.csv" Income BUSINESS)" = "2400.00" ] || fail "BUSINESS: $(value "$TMP/all.csv" Income BUSINESS)"
[ "$(value "$TMP/all.csv" Deductions MORTGAGE)" = "6840.00" ] || fail "MORTGAGE"
# Income TOTAL is the sum of its five lines, worked out from the exported lines.
sum=$(awk -F, '$1 == "Income" && $2 ~ /^(WAGES|INTEREST|DIVIDEND|BUSINESS|OTHER)$/ { s += $4 } END { printf "%.2f", s }' "$TMP/all.csv")
[ "$(value "$TMP/all.csv" Income TOTAL)" = "$sum" ] || fail "TOTAL $(value "$TMP/all.csv" Income TOTAL) is not the sum $sum"
[ "$(value "$TMP/all.csv" Main INCOME)" = "$sum" ] || fail "Main.INCOME does not carry Income.TOTAL"
grep -q '^Main,KIDS,Number,2,"  2"$' "$TMP/all.csv" || fail "KIDS row: $(grep KIDS "$TMP/all.csv")"
[ -s "$TMP/all.err" ] && fail "messages on a clean export: $(cat "$TMP/all.err")"

# JSON parses, and --form limits the rows to one form.
"$BIN" --export=json --register=TELMIR.REG --form=main TELMIR.TAX >"$TMP/main.json" 2>/dev/null
python3 - "$TMP/main.json" "$sum" <<'PY' || fail "JSON export"
import json, sys
rows = json.load(open(sys.argv[1]))
assert rows and all(r["form"] == "Main" for r in rows), rows
income = [r for r in rows if r["cell"] == "INCOME"][0]
assert abs(income["value"] - float(sys.argv[2])) < 0.005, income
assert income["type"] == "Dollar amount" and income["display"].strip() == "%.0f" % float(sys.argv[2])
PY

# Without the register file the register functions fail as in the program:
# exit 1, the output still printed, the messages on standard error.
"$BIN" --export=csv TELMIR.TAX >"$TMP/noreg.csv" 2>"$TMP/noreg.err"
rc=$?
[ "$rc" = 1 ] || fail "export without the register: exit $rc"
grep -q 'data cell(s) could not be calculated.' "$TMP/noreg.err" || fail "no warning: $(cat "$TMP/noreg.err")"
[ "$(value "$TMP/noreg.csv" Income WAGES)" = "" ] || fail "WAGES should have no value without the register"
cmp -s TELMIR.TAX "$TMP/original.tax" || fail "export changed the tax file"
cmp -s TELMIR.REG "$TMP/original.reg" || fail "export changed the register file"

# Usage and files that cannot be read.
"$BIN" --help >"$TMP/help.txt" 2>&1; rc=$?
[ "$rc" = 0 ] && grep -q -- '--export=csv' "$TMP/help.txt" || fail "--help: exit $rc"
"$BIN" --export=xml TELMIR.TAX >/dev/null 2>"$TMP/bad.err"; rc=$?
[ "$rc" = 2 ] && grep -q 'unknown option' "$TMP/bad.err" || fail "bad option: exit $rc"
"$BIN" --export=csv missing.tax >"$TMP/missing.out" 2>"$TMP/missing.err"; rc=$?
[ "$rc" = 2 ] && grep -q 'cannot open' "$TMP/missing.err" && [ ! -s "$TMP/missing.out" ] || fail "missing file: exit $rc"
[ -e missing.tax ] && fail "a missing file was created"
head -c 150 "$TMP/original.tax" > damaged.tax
cp damaged.tax "$TMP/damaged.copy"
"$BIN" --export=json damaged.tax >"$TMP/damaged.out" 2>"$TMP/damaged.err"; rc=$?
[ "$rc" = 2 ] && [ -s "$TMP/damaged.err" ] || fail "damaged file: exit $rc"
cmp -s damaged.tax "$TMP/damaged.copy" || fail "the damaged file was changed"
"$BIN" --recalc damaged.tax >/dev/null 2>&1; rc=$?
[ "$rc" = 2 ] || fail "--recalc of a damaged file: exit $rc"
cmp -s damaged.tax "$TMP/damaged.copy" || fail "--recalc changed the damaged file"

# --recalc saves; the file still loads and gives the same figures.
"$BIN" --recalc --register=TELMIR.REG TELMIR.TAX 2>"$TMP/recalc.err"; rc=$?
[ "$rc" = 0 ] || fail "--recalc: exit $rc: $(cat "$TMP/recalc.err")"
"$BIN" --export=csv --register=TELMIR.REG TELMIR.TAX >"$TMP/after.csv" 2>/dev/null
cmp -s "$TMP/all.csv" "$TMP/after.csv" || fail "figures changed after --recalc"
cp TELMIR.TAX "$TMP/after.tax"

# Printing without a terminal: the print file's bytes, and a PDF whose text
# gives the figures back. Nothing is written to the tax file.
"$BIN" --print=main --style=2 --to="$TMP/main.txt" --register=TELMIR.REG TELMIR.TAX 2>"$TMP/print.err"; rc=$?
[ "$rc" = 0 ] || fail "--print: exit $rc: $(cat "$TMP/print.err")"
grep -q $'^ 1  Total income (Income form, line 6) \.* *'"${sum%.00}"$' *\r$' "$TMP/main.txt" || fail "--print: no income line"
grep -q $'^<< FORM FEED >>\r$' "$TMP/main.txt" || fail "--print: no form feed line"
grep -q $'\f' "$TMP/main.txt" && fail "--print: a form-feed byte in the file output"
[ -e TELMIR.OUT ] && fail "--print appended to TELMIR.OUT in the current folder"
"$BIN" --print=all --style=3 --to="$TMP/all.pdf" --register=TELMIR.REG TELMIR.TAX 2>"$TMP/pdf.err"; rc=$?
[ "$rc" = 0 ] || fail "--print to PDF: exit $rc: $(cat "$TMP/pdf.err")"
if command -v pdftotext >/dev/null; then
    pdftotext -layout "$TMP/all.pdf" "$TMP/all.pdf.txt" || fail "the PDF does not parse"
    grep -q 'INDIVIDUAL RETURN (FICTIONAL)' "$TMP/all.pdf.txt" || fail "PDF: no form text"
    grep -q "${sum%.00}" "$TMP/all.pdf.txt" || fail "PDF: no total income figure"
    forms=$(awk -F, 'NR > 1 { print $1 }' "$TMP/all.csv" | sort -u | wc -l)
    pages=$(pdfinfo "$TMP/all.pdf" | awk '/^Pages:/ { print $2 }')
    [ "$pages" -ge "$forms" ] || fail "PDF: $pages pages for $forms forms"
else
    fail "pdftotext is missing (poppler-utils)"
fi
"$BIN" --print=nosuch --to="$TMP/x.txt" TELMIR.TAX >/dev/null 2>"$TMP/nosuch.err"; rc=$?
[ "$rc" = 2 ] && grep -q 'no form named nosuch' "$TMP/nosuch.err" || fail "--print of a missing form: exit $rc"
"$BIN" --print=all TELMIR.TAX >/dev/null 2>&1; rc=$?
[ "$rc" = 2 ] || fail "--print without --to: exit $rc"
cmp -s TELMIR.TAX "$TMP/after.tax" || fail "--print changed the tax file"

[ "$FAILED" = 0 ] && echo "batch: all passed"
exit "$FAILED"
