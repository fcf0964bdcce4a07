#!/usr/bin/env bash
# The real program in a terminal while another program truncates its files:
# Save Tax File warns and writes the tax file back, a loan edit on a
# truncated register file is refused with a message and the register file
# keeps its size, and File / Validate Tax File runs after its backup
# question and leaves a file that says it needs no validation.
#
#   terminal_files_changed.sh ORVEK_BINARY SOURCE_DIR
set -u

BIN=${1:?usage: terminal_files_changed.sh ORVEK_BINARY SOURCE_DIR}
TIMEOUT=${TIMEOUT:-10}

if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 0
fi
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo

NAME=files
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_pane.sh"
# The pane's text with blanks and frames squeezed out, so a wrapped message
# reads as one line.
squeezed() { pane | tr -d ' \n│─┌┐└┘╔╗╚╝║═╒╕╘╛╓╖╙╜'; }
wait_for() {
    local text
    text=$(printf '%s' "$1" | tr -d ' ')
    local tries=$((TIMEOUT * 10))
    while [ "$tries" -gt 0 ]; do
        if squeezed | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
        tries=$((tries - 1))
    done
    fail "timed out waiting for: $1"
    show_pane
    return 1
}
keys() {
    for key in "$@"; do
        T send-keys -t "$SESSION" "$key"
        sleep 0.3
    done
}

ORVEK_TODAY=2026-12-22 "$MAKE_DEMO" "$TMP/work" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
cat >"$TMP/run.sh" <<EOF
#!/bin/sh
unset ORVEK_KEYS ORVEK_SCREEN
export ORVEK_TODAY=2026-12-22
cd "$TMP/work" || exit 1
"$BIN"
echo \$? >"$TMP/rc"
exec sleep 600
EOF
chmod +x "$TMP/run.sh"
cat >"$TMP/tmux.conf" <<EOF
set -g status off
set -g default-terminal screen
set -g escape-time 0
set -g remain-on-exit on
EOF
export LANG=C.UTF-8 LC_ALL=C.UTF-8
T -u -f "$TMP/tmux.conf" new-session -d -s "$SESSION" -x 80 -y 25 "$TMP/run.sh" || { echo "FAIL: no tmux"; exit 1; }

TAX="$TMP/work/TELMIR.TAX"
REG="$TMP/work/TELMIR.REG"
tax_size=$(stat -c %s "$TAX")

# To the main menu: the months, their confirmation, the tax file name.
wait_for "Months with ACTUAL" || exit 1
keys Enter Enter Enter
wait_for "Tax Tables" || exit 1

# 1. Another program empties TELMIR.TAX; Save Tax File notices.
: >"$TAX"
keys 1 s
wait_for "TELMIR.TAX has been changed by another program" || exit 1
keys Enter
wait_for "Write the tax file as ORVEK holds it over TELMIR.TAX?" || exit 1
keys Enter
wait_for "Tax Tables" || exit 1
sleep 0.3
[ "$(stat -c %s "$TAX")" -ge "$tax_size" ] || fail "the tax file was not written back ($(stat -c %s "$TAX") bytes)"

# 2. Another program cuts TELMIR.REG short; a loan edit is refused when it
# is written, and the file does not grow.
truncate -s 100 "$REG"
keys 5 l
wait_for "Interest" || exit 1
keys Down Down Down Down 1 2 . 5 Enter Escape
wait_for "TELMIR.REG has been changed by" || exit 1
keys Enter
sleep 0.3
[ "$(stat -c %s "$REG")" = 100 ] || fail "the register file changed size: $(stat -c %s "$REG") bytes"

# 3. File / Validate Tax File: the backup question, then the run.
wait_for "Tax Tables" || exit 1
keys 1 v
wait_for "Before validating the current tax file" || exit 1
keys Enter
wait_for "Tax Tables" || exit 1

# Leave.
keys Escape Escape y
tries=$((TIMEOUT * 10))
while [ ! -s "$TMP/rc" ] && [ "$tries" -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
[ "$(cat "$TMP/rc" 2>/dev/null)" = 0 ] || { fail "exit code $(cat "$TMP/rc" 2>/dev/null)"; show_pane; }
# needs_validation (offset 24 of record 0) is 0 after the clean run.
flag=$(od -An -t d2 -j 24 -N 2 "$TAX" | tr -d ' ')
[ "$flag" = 0 ] || fail "needs_validation is $flag after validation"

if [ "$FAILED" -ne 0 ]; then exit 1; fi
echo "PASS: files changed under the running program"
exit 0
