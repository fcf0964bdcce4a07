#!/usr/bin/env bash
# Random key sessions on the demo with fixed seeds, one table row a kind of
# session: where it starts, which keys it types at random, which seeds. Each
# session must leave in order (exit 0) or run out of keys (exit 3) and end
# with a final screen, never crash, hang or trip a sanitizer; a row's check
# says what else must hold afterwards.
#   random_keys.sh ORVEK_BINARY SOURCE_DIR [ROW...]
# ROW names limit the run to those rows; VERBOSE=1 prints each session's end.
# The key sets are read through row's nameref, which shellcheck does not follow.
# shellcheck disable=SC2034
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" random "$@"
ROWS=("${@:3}")

# --- The key sets.
# Everything over the whole program.
WHOLE=('<Enter>' '<Esc>' '<Tab>' '<S-Tab>' '<BS>' '<Up>' '<Down>' '<Left>' '<Right>' '<Home>' '<End>'
       '<PgUp>' '<PgDn>' '<Ins>' '<Del>' '<F1>' '<F2>' '<F10>' '<C-M>' '<C-L>' '<C-Break>' '<A-q>'
       '<click:3,8>' '<click:10,20>' '<click:6,16>' '<rclick>' 1 2 3 4 5 y n l s c d a q v e i u x 9 . / -)
# The calculator: its keys, an expression's characters, clicks on its line.
CALC=('<Enter>' '<Esc>' '<BS>' '<Left>' '<Right>' '<Home>' '<End>' '<Del>' '<F1>' '<F2>' '<C-L>'
      '<click:9,25>' '<click:25,57>' '<click:25,20>' '<click:4,30>' p q s x t '=' 1 2 0 5 . ',' - + '*' / '(' ')')
# The form editor and the windows it opens.
EDITOR=('<Enter>' '<Esc>' '<Tab>' '<S-Tab>' '<BS>' '<Up>' '<Down>' '<Left>' '<Right>' '<Home>' '<End>'
        '<PgUp>' '<PgDn>' '<Ins>' '<Del>' '<F1>' '<F3>' '<F5>' '<F8>' '<C-L>' '<C-Left>' '<C-Right>'
        '<A-M>' '<A-F>' '<A-R>' '<A-O>' '<A-E>' '<click:10,20>' '<click:13,70>' '<click:23,40>' '<click:2,30>'
        1 2 5 y n p l c h f s r i x . + - '*' a b m)
# The tax table editor and its dialogs.
TABLES=('<Enter>' '<Esc>' '<Tab>' '<S-Tab>' '<BS>' '<Up>' '<Down>' '<Left>' '<Right>' '<Home>' '<End>'
        '<PgUp>' '<PgDn>' '<Del>' '<F1>' '<F2>' '<A-o>' '<A-c>' '<A-s>' '<A-r>' '<A-q>' d p q s x y
        '<click:10,20>' '<click:12,16>' 1 2 3 0 0 5 9 . - '*')
# The form editor's insert/delete modes: characters, cells and lines
# inserted, deleted, moved and put back; the placing keys come more often.
PLACING=('<F3>' '<F4>' '<F5>' '<F5>' '<F6>' '<F7>' '<F8>' '<Ins>' '<Del>' '<A-P>' '<A-P>' '<A-P>' '<A-L>' '<A-C>'
         '<A-O>' '<F1>'
         '<Enter>' '<Enter>' '<Esc>' '<Up>' '<Down>' '<Left>' '<Right>' '<Up>' '<Down>' '<Left>' '<Right>'
         '<Tab>' '<PgDn>' '<PgUp>' '<Home>' '<End>' '<BS>' y y n n u q a b 7 '+' .)

# A way out of most states of the insert/delete modes, so that most
# sessions end in order: a cell on the move is put down or back, a question
# answered, a window left; then the editor and the program.
PUT_DOWN=$(printf '<Down><Enter><Esc>y%.0s' 1 2 3 4 5 6)'<Esc><Esc><Esc><Esc>y<Esc><Esc><Esc><Esc>y'

# --- The preferences each row's folder gets.
#   none     no TELMIR.CFG: leaving is not confirmed
#   confirm  leaving is confirmed, so that a stray Esc does not end the session at once
#   file     leaving is not confirmed; Print Form(s) writes TELMIR.OUT
prefs() {
    case $1 in
        none) ;;
        confirm) write_prefs "$2" ;;
        file) write_prefs "$2" 'Verify exit-to-system=No ' 'Printout destination=File' ;;
        *) echo "FAIL: no preferences named $1"; exit 1 ;;
    esac
}

# --- The checks after each session, besides its exit code and final screen.
#   -           none
#   structure   no record reported freed twice; the export loads the tax file
#               (exit 1 allowed: cells deleted under other cells' equations
#               leave those failing); after an orderly end the structure check
#               passes; a second session opens the file. ROW_CHECKED counts
#               the sessions the structure check saw.
ROW_CHECKED=0
after() {
    local check=$1 what=$2 dir=$3 session=$4
    case $check in
        -) ;;
        structure) after_structure "$what" "$dir" "$session" ;;
        *) echo "FAIL: no check named $check"; exit 1 ;;
    esac
}
after_structure() {
    local what=$1 dir=$2 session=$3 rc
    if tr -s ' \n' ' ' < "$dir/dump.txt" | grep -q 'already-free'; then fail "$what freed a record twice"; fi
    export_csv "$dir" > "$dir/export.csv"
    rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
        fail "$what left a tax file the export cannot load (exit $rc): $(head -5 "$dir/export.err")"
    fi
    # Every record owned once or free, every live cell on one line of its
    # form. Dependents lists are left out: a cell deleted under an equation
    # leaves it failing, and the check cannot tell what such an equation
    # references. A session cut off by the end of its keys ends as a crash
    # would, which validation repairs, so only an orderly end is checked.
    if [ "$session" -eq 0 ]; then
        "$CHECK" "$dir/TELMIR.TAX" > "$dir/check.txt" 2>&1
        rc=$?
        local others
        others=$(grep -v '^dependents mismatch:' "$dir/check.txt")
        case $rc in
            0) [ -s "$dir/check.txt" ] && fail "$what: the structure check passed but printed: $(head -5 "$dir/check.txt")" ;;
            1) [ -s "$dir/check.txt" ] || fail "$what: the structure check failed without a finding"
               [ -z "$others" ] || fail "$what: the structure check found: $(printf '%s\n' "$others" | head -5)" ;;
            *) fail "$what: the structure check ended with exit code $rc: $(head -5 "$dir/check.txt")" ;;
        esac
        ROW_CHECKED=$((ROW_CHECKED + 1))
    fi
    PLAY_AS=2 play "$dir" "${START}2vi<snap><Esc><Esc><Esc>y"
    [ "$RC" -eq 0 ] || [ "$RC" -eq 3 ] || fail "$what: the next session ended with exit code $RC"
}

# seeds LIST: the seeds of a list such as 1-40 or 1,3,5.
seeds() {
    local part
    for part in ${1//,/ }; do
        case $part in *-*) seq "${part%-*}" "${part#*-}" ;; *) echo "$part" ;; esac
    done
}
KNOWN=""
selected() {
    [ ${#ROWS[@]} -eq 0 ] && return 0
    local r
    for r in "${ROWS[@]}"; do [ "$r" = "$1" ] && return 0; done
    return 1
}

# row NAME SEEDS KEYSET COUNT PREFS SECONDS START END CHECK [MIN_CHECKED]:
# per seed, START, then COUNT keys drawn from KEYSET by bash's RANDOM seeded
# with the seed, then END; each session SECONDS at most.
row() {
    local name=$1 seeds=$2 count=$4 prefs=$5 seconds=$6 start=$7 end=$8 check=$9 min=${10:-0}
    local -n keys=$3
    KNOWN+=" $name "
    selected "$name" || return 0
    local seed script dir what in_order=0 ran_out=0
    ROW_CHECKED=0
    for seed in $(seeds "$seeds"); do
        RANDOM=$seed
        script=$start
        for _ in $(seq 1 "$count"); do script+=${keys[RANDOM % ${#keys[@]}]}; done
        script+=$end
        dir="$TMP/$name-$seed"
        what="$name, seed $seed"
        make_demo "$dir"
        prefs "$prefs" "$dir"
        PLAY_TIMEOUT=$seconds play "$dir" "$script"
        local session=$RC
        [ -n "${VERBOSE:-}" ] && echo "$what: exit $session"
        case $session in
            0) in_order=$((in_order + 1)) ;;
            3) ran_out=$((ran_out + 1)) ;;
            *) fail "$what ended with exit code $session"; tail -20 "$ERR"; continue ;;
        esac
        tail -1 "$DUMP" | grep -q '^-- beeps: ' || fail "$what left no final screen"
        after "$check" "$what" "$dir" "$session"
    done
    echo "$name: $in_order sessions ended in order, $ran_out ran out of keys"
    if [ "$check" = structure ]; then
        echo "$name: $ROW_CHECKED structure checks after an orderly end"
        [ "$ROW_CHECKED" -ge "$min" ] || fail "$name: only $ROW_CHECKED sessions ended in order, want $min"
    fi
}

#   name        seeds       keys     count prefs    seconds start                              end          check
row whole       1-40        WHOLE    400   confirm  120     "$START"                           ""           -
row calc_menu   1,3,5,7,9   CALC     300   none     60      "$START<F2>"                       ""           -
row calc_field  2,4,6,8,10  CALC     300   none     60      "${START}5l<Down><Down>9<BS><F2>"  ""           -
row editor      1-20        EDITOR   400   none     60      "${START}2vi"                      ""           -
row tables      1-12        TABLES   300   file     60      "${START}3<Enter>"                 ""           -
row placing     1-25        PLACING  400   confirm  120     "${START}2vi<A-M>c"                "$PUT_DOWN"  structure 15

for r in "${ROWS[@]}"; do
    case $KNOWN in *" $r "*) ;; *) fail "no row named $r" ;; esac
done
finish "random key sessions"
