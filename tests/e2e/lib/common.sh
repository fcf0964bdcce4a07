# shellcheck shell=bash disable=SC2034  # what it sets is for the scripts that source it
# Sourced first by every end-to-end script, after `set -u`:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" NAME "$@"
# NAME is a short word for the temporary folder; the script's own arguments
# are ORVEK_BINARY SOURCE_DIR. Gives BIN (the program, absolute), BUILD (its
# folder), SRC, MAKE_DEMO, CHECK (the structure checker), TMP (removed at
# exit; KEEP=1 keeps it), fail and FAILED, the helpers below, and finish to
# end the script with the exit code CTest reads.

BIN=${2:?usage: $(basename "$0") ORVEK_BINARY SOURCE_DIR}
[ -x "$BIN" ] || { echo "FAIL: no program at $BIN"; exit 1; }
BUILD=$(cd "$(dirname "$BIN")" && pwd)
BIN=$BUILD/$(basename "$BIN")
SRC=$(cd "${3:-$(dirname "${BASH_SOURCE[0]}")/../../..}" && pwd)
MAKE_DEMO=$BUILD/orvek_make_demo
CHECK=$BUILD/orvek_check_tax_file
# One fixed today for the demo files and the runs, so they always match;
# printing never reaches a real spooler queue.
export ORVEK_TODAY=2026-12-22 ORVEK_LP=true

TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-$1.XXXXXX")
# ORVEK's settings file is the script's own: $TMP/config/orvek/config, none
# unless the script writes one (the user's own settings stay out of it).
export XDG_CONFIG_HOME=$TMP/config
cleanup() {
    if [ -n "${KEEP:-}" ]; then echo "kept in $TMP"; else rm -rf "$TMP"; fi
}
trap cleanup EXIT

FAILED=0
fail() {
    echo "FAIL: $*"
    FAILED=1
}

# The exit code of a script that could not run for want of a tool: the
# e2e tests' SKIP_RETURN_CODE in CMakeLists.txt.
SKIP_CODE=77
SKIPPED=""
# need TOOL...: the whole script needs these; without one it ends as skipped.
need() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null 2>&1 && continue
        echo "SKIP: $tool is not installed"
        exit "$SKIP_CODE"
    done
}
# have PART TOOL...: whether the tools of one part of a script are there.
# A part left out makes the script end as skipped, unless something failed.
have() {
    local part=$1 tool
    shift
    for tool; do
        command -v "$tool" >/dev/null 2>&1 && continue
        echo "SKIP: $part: $tool is not installed"
        SKIPPED+=" $tool"
        return 1
    done
}
# finish WHAT: 1 after any failure, the skip code when a part was left out,
# else 0.
finish() {
    if [ "$FAILED" -ne 0 ]; then
        echo "FAILED: $1"
        exit 1
    fi
    if [ -n "$SKIPPED" ]; then
        echo "SKIPPED in part: $1 (missing:$SKIPPED)"
        exit "$SKIP_CODE"
    fi
    echo "PASS: $1"
    exit 0
}

START='<Enter><Enter><Enter>'  # the months, their confirmation, the tax file name

# make_demo DIR: the demo files in a new folder DIR.
make_demo() {
    "$MAKE_DEMO" "$1" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo in $1"; exit 1; }
}

# write_prefs DIR [FIELD=VALUE...]: DIR/TELMIR.CFG as a user who wants
# leaving confirmed keeps it, each given line in place of its field's default.
write_prefs() {
    local dir=$1 line over
    shift
    for line in 'Color Choice=0 - Monochrome' 'Force unique category=Yes' 'Date Format=Month first' \
        'Automatic Occasions=No ' 'Plotting symbol=<178>' 'Verify exit-to-system=Yes' 'Register file location=' \
        'Tax file location=' 'List files location=' 'Printout destination=Printer' 'Printer type=Daisy Wheel'; do
        for over; do
            if [ "${over%%=*}" = "${line%%=*}" ]; then line=$over; fi
        done
        printf '%s\r\n' "$line"
    done > "$dir/TELMIR.CFG"
    for over; do
        grep -qxF "$over"$'\r' "$dir/TELMIR.CFG" || { echo "FAIL: no preference ${over%%=*}"; exit 1; }
    done
}

# play DIR SCRIPT [ARGS...]: the program on the headless device in DIR,
# typing SCRIPT, for PLAY_TIMEOUT seconds at most (60); sets RC, DUMP (the
# screen dumps, DIR/dump.txt) and ERR (its standard error). PLAY_AS=2 names
# the files keys2.txt, dump2.txt ... so that a second session keeps the first's.
play() {
    local dir=$1 script=$2 n=${PLAY_AS:-}
    shift 2
    printf '%s' "$script" > "$dir/keys$n.txt"
    rm -f "$dir/dump$n.txt"
    (cd "$dir" && ORVEK_KEYS=keys$n.txt ORVEK_SCREEN=dump$n.txt \
        timeout "${PLAY_TIMEOUT:-60}" "$BIN" "$@" >out$n.txt 2>err$n.txt </dev/null)
    RC=$?
    DUMP=$dir/dump$n.txt
    ERR=$dir/err$n.txt
}

# dump_block FILE N: the Nth screen (1-based) of a dump file.
dump_block() { awk -v n="$2" 'BEGIN{b=1} {if (b==n) print} /^-- beeps: /{b++}' "$1"; }
dump_count() { grep -c '^-- beeps: ' "$1"; }
# words N: screen N of $DUMP with frames and blanks folded, so that a
# message wrapped inside its box reads as one line.
words() { dump_block "$DUMP" "$1" | tr -c '[:alnum:][:punct:]' ' ' | tr -s ' '; }
# figure SCREEN LABEL: the whole number the form editor shows in the cell
# on the line holding LABEL.
figure() { printf '%s\n' "$1" | grep -F -- "$2" | head -1 | sed -E 's/.*_+(-?[0-9]+) .*/\1/'; }

# export_csv DIR [ARGS...]: the batch export of DIR's TELMIR.TAX with its
# register file; the messages go to DIR/export.err, the exit code is the export's.
export_csv() {
    local dir=$1
    shift
    (cd "$dir" && "$BIN" --export=csv --register=TELMIR.REG "$@" TELMIR.TAX 2>export.err)
}
# value FORM CELL [CSV]: the value column of a cell's row in the export file
# CSV, or in an export of the current folder's tax file.
value() {
    if [ $# -ge 3 ]; then
        awk -F, -v f="$1" -v c="$2" '$1 == f && $2 == c { print $4 }' "$3"
    else
        export_csv . | value "$1" "$2" /dev/stdin
    fi
}
