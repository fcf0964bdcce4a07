#!/usr/bin/env bash
# A run on the demo with today in 2029: the start-up says once that such
# dates cannot be stored, and the Loan Analysis figures match a computation
# made here from the calendar (Python's dates), not from the program's
# day numbers.
#   past_2028.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" 2029 "$@"
need python3

export ORVEK_TODAY=2029-01-15
make_demo "$TMP/demo"
cd "$TMP/demo" || exit 1
cp TELMIR.REG "$TMP/original.reg"

# The note, the months and their confirmation, the tax file, then Setup,
# Loans. The title screen's hold takes the snaps that come first, so a
# click beside the note box (which it ignores) comes before the snap.
play . "<click:1,1><snap><Enter>${START}5l<snap><Esc><Esc><Esc>y"
[ "$RC" = 0 ] || fail "exit code $RC: $(cat "$ERR")"
notes=$(grep -c 'Today is after 2028: dates after' dump.txt)
[ "$notes" = 1 ] || fail "the note about 2028 was shown $notes times"
dump_block dump.txt 1 | grep -q 'cannot be stored' || fail "no note at start-up"
dump_block dump.txt 2 > loans.txt
grep -q 'Loan Analysis' loans.txt || fail "no Loan Analysis screen"

python3 - loans.txt <<'PY' || fail "loan figures"
import datetime, math, re, struct, sys

screen = open(sys.argv[1], encoding="utf-8").read().splitlines()
def row(label):
    for line in screen:
        if line.startswith(" ║ " + label):
            return line[len(" ║ ") + 20:].rstrip("║ ↑↓░▓")
    raise SystemExit("no row " + label)
def column(label, k):  # entry k (0-based) of a row: 13 columns each
    return row(label)[k * 13:(k + 1) * 13].strip()
def cents(text):
    return round(float(text.replace("$", "")) * 100)

today = datetime.date(2029, 1, 15)
# The demo's loans: name, start, term, principal (cents), rate, payments per year.
loans = [("House", datetime.date(2022, 4, 1), 360, 18500000, 8.25, 12),
         ("Car", datetime.date(2027, 9, 15), 48, 1400000, 6.9, 12)]
bad = []
for k, (name, start, term, principal, rate, per_year) in enumerate(loans):
    rate = struct.unpack("f", struct.pack("f", rate))[0]  # a single on file
    def made(end):
        n = int((end - start).days * per_year / (365 if per_year <= 12 else 364))
        return min(n, term)
    i = rate / 100 / per_year
    payment = principal * i / (1 - (1 + i) ** -term)
    payment = math.floor(payment + 0.5)
    exact = i / (1 - (1 + i) ** -term) * principal
    def balance(n):
        if n >= term: return 0
        if n == 0: return principal
        return math.trunc(exact / i * (1 - (1 + i) ** (n - term)))
    n = made(today)
    jan1 = datetime.date(today.year, 1, 1)
    a = max(made(max(jan1 - datetime.timedelta(days=1), start)), 0)
    day_before = jan1 - datetime.timedelta(days=1)
    b = made(day_before.replace(year=day_before.year + 1))
    interest = balance(b) + payment * (b - a) - balance(a) if a < term else 0
    want = {"Payment (each)": payment, "# payments made": n, "Payments (total)": term * payment,
            "Interest (total)": term * payment - principal, "Interest (this year)": interest,
            "Balance (as of Date)": balance(n)}
    assert column("Loan Name", k) == name, column("Loan Name", k)
    for label, value in want.items():
        shown = column(label, k)
        got = int(shown) if label.startswith("#") else cents(shown)
        if got != value:
            bad.append("%s %s: shown %s, computed %d" % (name, label, shown, value))
    assert interest > 0
if bad:
    raise SystemExit("\n".join(bad))
PY
cmp -s TELMIR.REG "$TMP/original.reg" || fail "looking at the loans changed TELMIR.REG"

finish "today past 2028"
