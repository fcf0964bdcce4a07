#!/usr/bin/env bash
# Tax Forms / clone Form, Delete Form and Create New Form in the real
# program on the demo, each checked afterwards in the saved file through
# the batch export.
#   form_commands.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" forms "$@"
make_demo "$TMP/demo"
cd "$TMP/demo" || exit 1
run() { play . "$1"; }
# rows FORM: how many cells of FORM the export has.
rows() { export_csv . | grep -c "^$1,"; }

# Clone Income as Inc2: the caution, the name, and a copy whose cells
# compute what the source's do.
run "${START}2f<snap><Enter><snap><Enter>Inc2<Enter><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "clone: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Which form to clone?' || fail "clone: no chooser"
dump_block "$DUMP" 2 | grep -q "Cloning form 'Income' will" || fail "clone: no caution"
[ -n "$(value Inc2 TOTAL)" ] && [ "$(value Inc2 TOTAL)" = "$(value Income TOTAL)" ] \
    || fail "clone: Inc2 TOTAL $(value Inc2 TOTAL) is not Income's $(value Income TOTAL)"
[ "$(rows Inc2)" = "$(rows Income)" ] || fail "clone: not every cell copied"

# Delete it again: two questions, both on Yes.
run "${START}2d<snap>2<snap><Enter><snap><Enter><Esc><Esc>"  # "2": the letter the chooser gives Inc2
[ "$RC" -eq 0 ] || fail "delete: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Which form to delete?' || fail "delete: no chooser"
words 2 | grep -q 'Form: Inc2 contains 10 lines and 6 cells. DELETE it?' || fail "delete: first question"
words 3 | grep -q 'This is the last chance to change your mind. DELETE it?' || fail "delete: second question"
[ "$(rows Inc2)" = 0 ] || fail "delete: Inc2 still has cells"
[ "$(value Main INCOME)" = "$(value Income TOTAL)" ] || fail "delete: the other forms changed"

# Create New Form opens the editor in Cell ins/del mode on a blank form.
run "${START}2cNewForm<Enter><snap><Esc><Esc><Esc>"
[ "$RC" -eq 0 ] || fail "create: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Edit mode: Cell ins/del' || fail "create: editor not in Cell ins/del mode"
dump_block "$DUMP" 1 | grep -q 'End Of Form' || fail "create: no end-of-form marker"
run "${START}2v<snap><Esc><Esc><Esc>"
dump_block "$DUMP" 1 | grep -q 'NewForm' || fail "create: the new form is not in the chooser"

finish "form commands"
