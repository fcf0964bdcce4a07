#!/usr/bin/env bash
# The real program in a terminal while another program truncates its files:
# File / Validate Tax File runs after its backup question and leaves a file
# that says it needs no validation, a loan edit on a truncated register
# file is refused with a message and the register file keeps its size, and
# Save Tax File after another program emptied the tax file says so and
# writes nothing more to it.
#
#   terminal_files_changed.sh ORVEK_BINARY SOURCE_DIR
set -u

TIMEOUT=${TIMEOUT:-10}
KEY_DELAY=0.3
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" files "$@"
NAME=files
PANE_TERM=screen
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_pane.sh"
# The pane's text with blanks and frames squeezed out, so a wrapped message
# reads as one line.
squeezed() { pane | tr -d ' \n│─┌┐└┘╔╗╚╝║═╒╕╘╛╓╖╙╜'; }
squeezed_has() { squeezed | grep -qF -- "$1"; }
wait_for() { wait_until "$1" squeezed_has "$(printf '%s' "$1" | tr -d ' ')"; }

make_demo "$TMP/work"
pane_runner "$TMP/work"
start_pane --remain "$TMP/run.sh"

TAX="$TMP/work/TELMIR.TAX"
REG="$TMP/work/TELMIR.REG"

# To the main menu: the months, their confirmation, the tax file name.
wait_for "Months with ACTUAL" || exit 1
send_keys Enter Enter Enter
wait_for "Tax Tables" || exit 1

# 1. File / Validate Tax File: the backup question, then the run; the
# repair is on the disk as soon as it is done. needs_validation (offset 24
# of record 0) is 0 after the clean run.
send_keys 1 v
wait_for "Before validating the current tax file" || exit 1
send_keys Enter
wait_for "Tax Tables" || exit 1
sleep 0.3
flag=$(od -An -t d2 -j 24 -N 2 "$TAX" | tr -d ' ')
[ "$flag" = 0 ] || fail "needs_validation is $flag after validation"
[ ! -e "$TAX-journal" ] || fail "the journal was left behind"

# 2. Another program cuts TELMIR.REG short; a loan edit is refused when it
# is written, and the file does not grow.
truncate -s 100 "$REG"
send_keys 5 l
wait_for "Interest" || exit 1
send_keys Down Down Down Down 1 2 . 5 Enter Escape
wait_for "TELMIR.REG has been changed by" || exit 1
send_keys Enter
sleep 0.3
[ "$(stat -c %s "$REG")" = 100 ] || fail "the register file changed size: $(stat -c %s "$REG") bytes"

# 3. Another program empties TELMIR.TAX; Save Tax File notices, and the
# file is not written into again.
wait_for "Tax Tables" || exit 1
: >"$TAX"
send_keys 1 s
wait_for "TELMIR.TAX has been changed by another program" || exit 1
send_keys Enter
wait_for "Nothing more will be written to TELMIR.TAX in this run." || exit 1
send_keys Enter
wait_for "Tax Tables" || exit 1

# Leave.
send_keys Escape Escape y
if wait_until "the program to end" test -s "$TMP/rc"; then
    [ "$(cat "$TMP/rc")" = 0 ] || { fail "exit code $(cat "$TMP/rc")"; show_pane; }
fi
[ "$(stat -c %s "$TAX")" = 0 ] || fail "the emptied tax file was written to: $(stat -c %s "$TAX") bytes"

finish "files changed under the running program"
