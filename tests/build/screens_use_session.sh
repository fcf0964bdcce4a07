#!/usr/bin/env bash
# The screens change the data only through the session's operations: no
# file under src/screens writes records, saves, wires the dependents hooks,
# ends the program from below, marks a cell for writing or sets a field of
# a cell's record by itself. Each
# hit is listed. The same pattern must find those names in the engine, so
# that a pattern gone wrong cannot pass by finding nothing.
#   screens_use_session.sh SOURCE_DIR
set -u
SRC=${1:?usage: screens_use_session.sh SOURCE_DIR}
names='write_cell|write_record|write_bytes|write_form_line|write_form_line_format|write_current_form|save_all|fatal_exit'
pattern="\\b($names)\\b|dependents_hooks\\(\\)|\\bdirty[[:space:]]*=[[:space:]]*true|\\brec\\.[a-z_]+[[:space:]]*=([^=]|\$)"

if [ ! -d "$SRC/src/screens" ]; then
    echo "FAIL: no $SRC/src/screens"
    exit 1
fi
for probe in "write_cell" "write_form_line_format" "dependents_hooks()" "dirty = true" "rec.column = "; do
    if ! grep -rqF -- "$probe" "$SRC/src/engine" || ! grep -rqE -- "$pattern" <<<"$probe"; then
        echo "FAIL: the check does not find '$probe' where it belongs"
        exit 1
    fi
done
if hits=$(grep -rnE -- "$pattern" "$SRC/src/screens"); then
    echo "FAIL: the screens change data by themselves instead of through the session:"
    echo "$hits"
    exit 1
fi
echo "ok: the screens change data only through the session"
