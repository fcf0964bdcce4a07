#!/usr/bin/env bash
# Tax Forms / clone Form, Delete Form and Create New Form in the real
# program on the demo, each checked afterwards in the saved file through
# the batch export.
#   form_commands.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: form_commands.sh ORVEK_BINARY SOURCE_DIR}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo
export ORVEK_TODAY=2026-12-22 ORVEK_LP=true
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-forms.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
"$MAKE_DEMO" "$TMP/demo" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
cd "$TMP/demo" || exit 1
START='<Enter><Enter><Enter>'
dump_block() { awk -v n="$2" 'BEGIN{b=1} {if (b==n) print} /^-- beeps: /{b++}' "$1"; }
run() {
    printf '%s' "$1" > keys.txt
    rm -f dump.txt
    ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt timeout 60 "$BIN" >/dev/null 2>err.txt </dev/null
    RC=$?
}
export_csv() { "$BIN" --export=csv --register=TELMIR.REG TELMIR.TAX 2>/dev/null; }
value() { export_csv | awk -F, -v f="$1" -v c="$2" '$1 == f && $2 == c { print $4 }'; }

# Clone Income as Inc2: the caution, the name, and a copy whose cells
# compute what the source's do.
run "${START}2f<snap><Enter><snap><Enter>Inc2<Enter><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "clone: exit code $RC"
dump_block dump.txt 1 | grep -q 'Which form to clone?' || fail "clone: no chooser"
dump_block dump.txt 2 | grep -q "Cloning form 'Income' will" || fail "clone: no caution"
[ -n "$(value Inc2 TOTAL)" ] && [ "$(value Inc2 TOTAL)" = "$(value Income TOTAL)" ] \
    || fail "clone: Inc2 TOTAL $(value Inc2 TOTAL) is not Income's $(value Income TOTAL)"
[ "$(export_csv | grep -c '^Inc2,')" = "$(export_csv | grep -c '^Income,')" ] || fail "clone: not every cell copied"

# Delete it again: two questions, both on Yes.
run "${START}2d<snap>2<snap><Enter><snap><Enter><Esc><Esc>"  # "2": the letter the chooser gives Inc2
[ "$RC" -eq 0 ] || fail "delete: exit code $RC"
dump_block dump.txt 1 | grep -q 'Which form to delete?' || fail "delete: no chooser"
# words BLOCK: a dump's text with frames and blanks folded, so that a
# message wrapped inside its box reads as one line.
words() { dump_block dump.txt "$1" | tr -c '[:alnum:][:punct:]' ' ' | tr -s ' '; }
words 2 | grep -q 'Form: Inc2 contains 10 lines and 6 cells. DELETE it?' || fail "delete: first question"
words 3 | grep -q 'This is the last chance to change your mind. DELETE it?' || fail "delete: second question"
export_csv | grep -q '^Inc2,' && fail "delete: Inc2 still has cells"
[ "$(value Main INCOME)" = "$(value Income TOTAL)" ] || fail "delete: the other forms changed"

# Create New Form opens the editor in Cell ins/del mode on a blank form.
run "${START}2cNewForm<Enter><snap><Esc><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "create: exit code $RC"
dump_block dump.txt 1 | grep -q 'Edit mode: Cell ins/del' || fail "create: editor not in Cell ins/del mode"
dump_block dump.txt 1 | grep -q 'End Of Form' || fail "create: no end-of-form marker"
run "${START}2v<snap><Esc><Esc><Esc>"
dump_block dump.txt 1 | grep -q 'NewForm' || fail "create: the new form is not in the chooser"

[ "$FAILED" = 0 ] && echo "form commands: all passed"
exit "$FAILED"
