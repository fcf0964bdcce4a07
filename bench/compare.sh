#!/usr/bin/env bash
# Whole-process times of ORVEK as it is run, against the sc spreadsheet
# calculator and against the floor (orvek_minimal_evaluator, the least a
# program can do to give the same value), on the workloads of
# orvek_make_bench_files. What it times, each command as its own process
# with no wrapper in the timing, all in one run so that they meet the same
# machine:
# - ORVEK interactive, headless: the program opened on the tax file with a
#   key script that accepts the start-up prompts and leaves by File / Quit
#   once the file is loaded and recalculated, as a user opening and leaving
#   (no screen dump is asked for: no <snap>, no ORVEK_SCREEN);
# - ORVEK --recalc on the same file;
# - sc -q on the same graph; on the reverse chain also sc with its iteration
#   limit raised far enough for the right value;
# - the floor, linked statically where the C library allows it;
# - the forward chain at 1k..28k cells, for a linear fit of time over cells
#   (intercept = the fixed cost, slope = the cost of a cell);
# - File / Validate Tax File on each 28k file against opening and leaving
#   the same file, and with callgrind the share of validation's instructions
#   spent on the progress counters;
# - the peak memory (max RSS) of each command, beside its time.
# Each command is timed by hyperfine, pinned to one CPU; each round times
# every command once (warm-up runs, then the runs), the order within a
# workload turning from round to round; the figure is the median of all
# runs, the brackets the lowest and highest round median. At the end each
# speed goal is printed with its figure and "met" or "not met".
# Short rounds, many of them, so that a busy spell of the machine meets
# every command alike. With the defaults (10 rounds of 10 runs) this takes
# about three minutes, half of it the raised sc run (about 20 s a run) and
# the validation of the reverse chain (about 4 s a run).
# Usage: bench/compare.sh BUILD-FOLDER [ROUNDS]
# Environment: ORVEK_BENCH_RUNS runs per command and round (10),
# ORVEK_BENCH_WARMUP warm-up runs (2), ORVEK_BENCH_RAISED_RUNS runs of the
# commands over a second, the raised sc among them (3; 0 leaves them out),
# ORVEK_BENCH_CPU the CPU to pin to (default: the least busy one at the
# start; "none" leaves the scheduler free).
set -uo pipefail
BUILD=${1:-build}
ROUNDS=${2:-10}
RUNS=${ORVEK_BENCH_RUNS:-10}
WARMUP=${ORVEK_BENCH_WARMUP:-2}
RAISED_RUNS=${ORVEK_BENCH_RAISED_RUNS:-3}
OUT=$BUILD/bench-compare
CHAINS=(forward reverse diamond)       # 28,000 cells each: the format's limit in practice
WORKLOADS=("${CHAINS[@]}" return)
SIZES=(1000 2000 4000 7000 14000)      # with the 28,000 of forward: the fit
# The counters' drawing in the profile: its inclusive cost is the counters' cost.
COUNTER_FUNCTION='ScreenIo::progress_count('
MB_LIMIT=10  # peak memory goal, in MB of 1,000,000 bytes

for f in orvek orvek_minimal_evaluator orvek_make_bench_files; do
  if [ ! -x "$BUILD/$f" ]; then
    echo "$BUILD/$f is missing: build it first (make bench-compare does)."
    exit 1
  fi
done

# --- what is there ------------------------------------------------------
have() { command -v "$1" >/dev/null 2>&1; }
have_hf=0; have hyperfine && have_hf=1
have_sc=0; have sc && have_sc=1
have_time=0; [ -x /usr/bin/time ] && /usr/bin/time -f %M true >/dev/null 2>&1 && have_time=1
have_cg=0; have valgrind && have callgrind_annotate && have_cg=1
missing=()
[ $have_hf -eq 1 ] || missing+=("hyperfine: nothing is timed")
[ $have_sc -eq 1 ] || missing+=("sc: no sc figures")
[ $have_time -eq 1 ] || missing+=("GNU time (/usr/bin/time): no peak memory")
[ $have_cg -eq 1 ] || missing+=("valgrind: no share of the progress counters")

mkdir -p "$OUT" "$OUT/times" "$OUT/config" "$OUT/check"
# Timed as copies, the way make install and the package put them in place:
# the file the linker wrote starts slower (about 0.06 ms here) since the
# kernel maps it from smaller page-cache pieces than a file copied whole.
cp "$BUILD/orvek" "$OUT/orvek" && cp "$BUILD/orvek_minimal_evaluator" "$OUT/floor" || exit 1
for w in "${WORKLOADS[@]}" "${SIZES[@]/#/forward-}"; do
  if [ ! -f "$OUT/$w/TELMIR.TAX" ] || [ "$BUILD/orvek_make_bench_files" -nt "$OUT/$w.check" ]; then
    "$BUILD/orvek_make_bench_files" "$OUT" "$w" >/dev/null || exit 1
  fi
done
# Validation rewrites its file: each 28k file gets a copy of its own.
for w in "${CHAINS[@]}"; do
  mkdir -p "$OUT/validate-$w" && cp "$OUT/$w/TELMIR.TAX" "$OUT/validate-$w/TELMIR.TAX" || exit 1
done

# Every command runs in $OUT (no TELMIR.REG or TELMIR.CFG there), with an
# empty settings folder and a fixed date, so that each run meets the same prompts.
cd "$OUT" || exit 1
export XDG_CONFIG_HOME=$PWD/config ORVEK_TODAY=2024-03-15
unset ORVEK_KEYS ORVEK_SCREEN NO_COLOR

# The start-up prompts: "Cannot find: TELMIR.REG" (Space: none of the
# above), "proceed without reading TELMIR.REG?" (Yes), the title screen
# (Enter); then File / Quit.
printf '<space>y<enter>1q' > open-and-leave.keys
# File / Validate Tax File: its caution box throws away keys typed before it
# shows, as on a keyboard; the release of no button (not a key) marks the box
# as shown, so that Enter answers it (Proceed). The File menu stays: Quit.
printf '<space>y<enter>1v<release:1,1><enter>q' > validate.keys

# --- the commands -------------------------------------------------------
# Each is a label, its environment and its command line (run in $OUT).
declare -A CMD=() ENVS=()
add() { CMD[$1]=$3; ENVS[$1]=$2; }
check_of() { read -r CHECK_FORM CHECK_CELL CHECK_ADDRESS < "$1.check"; }
for w in "${WORKLOADS[@]}" "${SIZES[@]/#/forward-}"; do
  check_of "$w"
  add "i-$w" "ORVEK_KEYS=open-and-leave.keys" "./orvek $w/TELMIR.TAX"
  add "r-$w" "" "./orvek --recalc $w/TELMIR.TAX"
  add "f-$w" "" "./floor $w/TELMIR.TAX $CHECK_FORM $CHECK_CELL"
  [ $have_sc -eq 1 ] && add "s-$w" "" "sc -q $w.sc"
done
add "s-reverse-raised" "" "sc -q reverse-raised.sc"
for w in "${CHAINS[@]}"; do
  add "v-$w" "ORVEK_KEYS=validate.keys" "./orvek validate-$w/TELMIR.TAX"
  add "o-$w" "ORVEK_KEYS=open-and-leave.keys" "./orvek validate-$w/TELMIR.TAX"
done
# Groups timed side by side, each round in another order.
TIMED_GROUPS=()
for w in "${WORKLOADS[@]}"; do
  g="i-$w r-$w f-$w"; [ $have_sc -eq 1 ] && g="$g s-$w"; TIMED_GROUPS+=("$g")
done
for n in "${SIZES[@]}"; do TIMED_GROUPS+=("i-forward-$n r-forward-$n f-forward-$n"); done
for w in "${CHAINS[@]}"; do TIMED_GROUPS+=("v-$w o-$w"); done

# Runs a command once outside the timing: status and standard output.
run_once() {
  local label=$1; shift
  env ${ENVS[$label]} ${CMD[$label]} "$@"
}

# --- the key scripts do what they say -----------------------------------
# The first run of each script, outside the timing, with its screens kept:
# it must end by Quit (status 0), and validation must have rewritten its file.
# A run that takes longer than a second is timed apart, with few runs.
declare -A SLOW=()
now_ms() { echo $(($(date +%s%N) / 1000000)); }
interactive_ok=1
validate_ok=1
rm -f check/*.screen
for w in "${CHAINS[@]}"; do
  before=$(stat -c %i "validate-$w/TELMIR.TAX")
  t0=$(now_ms)
  ORVEK_SCREEN=check/validate-$w.screen run_once "v-$w" >/dev/null 2>&1 < /dev/null
  rc=$?
  took=$(($(now_ms) - t0))
  [ $took -gt 1000 ] && SLOW[v-$w]=$took
  if [ $rc -ne 0 ] || [ "$(stat -c %i "validate-$w/TELMIR.TAX")" = "$before" ]; then
    validate_ok=0
    echo "The validation key script did not validate $w (exit $rc); its last screen, $OUT/check/validate-$w.screen:"
    tail -26 "check/validate-$w.screen" 2>/dev/null
  fi
done
for w in "${WORKLOADS[@]}"; do
  ORVEK_SCREEN=check/open-$w.screen run_once "i-$w" >/dev/null 2>&1 < /dev/null
  rc=$?
  if [ $rc -ne 0 ]; then
    interactive_ok=0
    echo "The open-and-leave key script did not end by Quit on $w (exit $rc); its last screen, $OUT/check/open-$w.screen:"
    tail -26 "check/open-$w.screen" 2>/dev/null
  fi
done
SLOW[s-reverse-raised]=1

# --- one CPU ------------------------------------------------------------
# The least busy CPU over a second, unless ORVEK_BENCH_CPU names one.
pick_cpu() {
  local a b
  a=$(awk '/^cpu[0-9]/ { t = 0; for (i = 2; i <= NF; i++) t += $i; print substr($1, 4), $5 + $6, t }' /proc/stat)
  sleep 1
  b=$(awk '/^cpu[0-9]/ { t = 0; for (i = 2; i <= NF; i++) t += $i; print substr($1, 4), $5 + $6, t }' /proc/stat)
  join <(echo "$a" | sort) <(echo "$b" | sort) |
    awk '{ d = $5 - $3; if (d > 0) print $1, ($4 - $2) / d }' | sort -k2,2gr | awk '{ print $1 }' |
    while read -r c; do taskset -c "$c" true 2>/dev/null && { echo "$c"; break; }; done
}
CPU=${ORVEK_BENCH_CPU:-$(pick_cpu)}
PIN=()
if [ -n "$CPU" ] && [ "$CPU" != none ] && taskset -c "$CPU" true 2>/dev/null; then PIN=(taskset -c "$CPU"); fi

# --- timing -------------------------------------------------------------
# The median of numbers, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
# Appends each run's seconds to times/LABEL and the round's median to times/LABEL.rounds.
failed=()
time_label() {
  local label=$1 runs=$2 warmup=$3
  [ -n "${CMD[$label]:-}" ] || return 0
  if ! env ${ENVS[$label]} "${PIN[@]}" hyperfine -N --warmup "$warmup" --runs "$runs" --style none \
      --export-json "times/$label.json" "${CMD[$label]}" >/dev/null 2>"times/$label.err"; then
    failed+=("$label")
    return 1
  fi
  awk '/"times": \[/ { f = 1; next } f && /\]/ { f = 0 } f { gsub(/[ ,]/, ""); print }' "times/$label.json" > "times/$label.run"
  cat "times/$label.run" >> "times/$label"
  median < "times/$label.run" >> "times/$label.rounds"
}

start=$SECONDS
for label in "${!CMD[@]}"; do rm -f "times/$label" "times/$label.rounds"; done
if [ $have_hf -eq 1 ]; then
  for ((r = 1; r <= ROUNDS; r++)); do
    for g in "${TIMED_GROUPS[@]}"; do
      read -ra labels <<< "$g"
      n=${#labels[@]}
      for ((i = 0; i < n; i++)); do
        label=${labels[(i + r - 1) % n]}
        case $label in i-*|o-*) [ $interactive_ok -eq 1 ] || continue ;; v-*) [ $validate_ok -eq 1 ] || continue ;; esac
        [ -n "${SLOW[$label]:-}" ] && continue
        time_label "$label" "$RUNS" "$WARMUP"
      done
    done
  done
  if [ "$RAISED_RUNS" -gt 0 ]; then
    for label in "${!SLOW[@]}"; do
      [ "$label" = s-reverse-raised ] && [ $have_sc -eq 0 ] && continue
      time_label "$label" "$RAISED_RUNS" 0
    done
  fi
fi

# Median of all runs, in ms; "" when not timed.
ms() {
  [ -s "times/$1" ] || return 0
  median < "times/$1" | awk '{ printf "%.2f", 1000 * $1 }'
}
spread() {
  [ -s "times/$1.rounds" ] || return 0
  sort -g "times/$1.rounds" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", 1000 * lo, 1000 * hi }'
}
declare -A MS=()
for label in "${!CMD[@]}"; do MS[$label]=$(ms "$label"); done

# --- peak memory ----------------------------------------------------------
# The largest max RSS of three runs, in MB (GNU time reports KiB).
declare -A MB=()
peak_mb() {
  local label=$1 k best=0 n=3
  [ -n "${SLOW[$label]:-}" ] && n=1
  for ((k = 1; k <= n; k++)); do
    env ${ENVS[$label]} /usr/bin/time -f %M -o "times/$label.rss" ${CMD[$label]} >/dev/null 2>&1 < /dev/null
    local v; v=$(tail -1 "times/$label.rss" 2>/dev/null)
    [[ $v =~ ^[0-9]+$ ]] && [ "$v" -gt "$best" ] && best=$v
  done
  [ "$best" -gt 0 ] && awk -v k="$best" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }'
}
if [ $have_time -eq 1 ]; then
  for label in "${!CMD[@]}"; do
    [ "$label" = s-reverse-raised ] && continue  # measured with its value below
    case $label in i-*|o-*) [ $interactive_ok -eq 1 ] || continue ;; v-*) [ $validate_ok -eq 1 ] || continue ;; esac
    MB[$label]=$(peak_mb "$label")
  done
fi

# --- values ---------------------------------------------------------------
declare -A VALUE=() FLOOR_VALUE=() SC_VALUE=()
for w in "${WORKLOADS[@]}"; do
  check_of "$w"
  VALUE[$w]=$(./orvek --export=csv --form="$CHECK_FORM" "$w/TELMIR.TAX" | awk -F, -v c="$CHECK_CELL" '$2 == c { print $4 }')
  FLOOR_VALUE[$w]=$(run_once "f-$w" 2>/dev/null)
  [ $have_sc -eq 1 ] && SC_VALUE[$w]=$(echo "eval $CHECK_ADDRESS" | sc -q "$w.sc" 2>/dev/null | tail -1)
done
if [ $have_sc -eq 1 ] && [ "$RAISED_RUNS" -gt 0 ]; then
  check_of reverse
  if [ $have_time -eq 1 ]; then
    SC_VALUE[reverse-raised]=$(echo "eval $CHECK_ADDRESS" |
      /usr/bin/time -f %M -o times/s-reverse-raised.rss sc -q reverse-raised.sc 2>/dev/null | tail -1)
    v=$(tail -1 times/s-reverse-raised.rss 2>/dev/null)
    [[ $v =~ ^[0-9]+$ ]] && MB[s-reverse-raised]=$(awk -v k="$v" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')
  else
    SC_VALUE[reverse-raised]=$(echo "eval $CHECK_ADDRESS" | sc -q reverse-raised.sc 2>/dev/null | tail -1)
  fi
fi
# ORVEK shows cents and keeps amounts in single precision.
same() {
  awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; m = (b < 0 ? -b : b);
    exit !(a != "" && b != "" && d <= 0.005 + 1e-6 * m) }'
}

# --- the counters' share of validation (callgrind) ---------------------
declare -A COUNTER_SHARE=() COUNTER_NOTE=()
inclusive_of() {  # FILE PATTERN: the largest inclusive cost of a function matching PATTERN
  callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$1" 2>/dev/null |
    awk -v p="$2" 'index($0, p) { v = $1; gsub(/,/, "", v); if (v + 0 > best) best = v + 0 } END { print best + 0 }'
}
total_of() {
  callgrind_annotate --auto=no "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { v = $1; gsub(/,/, "", v); print v; exit }'
}
if [ $have_cg -eq 1 ] && [ $validate_ok -eq 1 ]; then
  for w in "${CHAINS[@]}"; do
    if [ -n "${SLOW[v-$w]:-}" ]; then
      COUNTER_NOTE[$w]="not run under callgrind, which runs some 50 times slower: the run takes ${SLOW[v-$w]} ms as it is"
      continue
    fi
    for k in v o; do
      env ${ENVS[$k-$w]} valgrind --tool=callgrind --callgrind-out-file="times/$k-$w.callgrind" \
        ${CMD[$k-$w]} >/dev/null 2>&1 < /dev/null
    done
    tv=$(total_of "times/v-$w.callgrind"); to=$(total_of "times/o-$w.callgrind")
    cv=$(inclusive_of "times/v-$w.callgrind" "$COUNTER_FUNCTION"); co=$(inclusive_of "times/o-$w.callgrind" "$COUNTER_FUNCTION")
    if [ -z "$tv" ] || [ -z "$to" ] || [ "${cv:-0}" = 0 ]; then
      COUNTER_NOTE[$w]="no $COUNTER_FUNCTION...) in the profile"
    else
      COUNTER_SHARE[$w]=$(awk -v cv="$cv" -v co="$co" -v tv="$tv" -v to="$to" 'BEGIN { printf "%.1f", 100 * (cv - co) / (tv - to) }')
      COUNTER_NOTE[$w]=$(awk -v cv="$cv" -v co="$co" -v tv="$tv" -v to="$to" \
        'BEGIN { printf "%.1fM of the %.1fM instructions validation adds", (cv - co) / 1e6, (tv - to) / 1e6 }')
    fi
  done
fi
elapsed=$((SECONDS - start))

# --- report ---------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b != "" && b > 0) printf "%.2f", a / b; else printf "-" }'; }
# "MEDIAN [LOW-HIGH] PEAK MB" or "not timed"
cell() {
  local t=${MS[$1]:-} m=${MB[$1]:-}
  if [ -z "$t" ]; then printf 'not timed'
  elif [ -n "${SLOW[$1]:-}" ]; then printf '%s ms (%s runs, no warm-up)' "$t" "$RAISED_RUNS"
  else printf '%s ms [%s]' "$t" "$(spread "$1")"; fi
  [ -n "$m" ] && printf ' %s MB' "$m"
  return 0
}
x_of() { if [ "$1" = - ]; then echo -; else echo "${1}x"; fi; }
rx() { x_of "$(ratio "$1" "$2")"; }
cells_of() { case $1 in return) echo 694 ;; forward-*) echo "${1#forward-}" ;; *) echo 28000 ;; esac; }

echo "ORVEK whole-process comparison"
echo "machine: $(nproc) CPUs, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ ${#PIN[@]} -gt 0 ]; then echo "pinned to CPU $CPU (taskset)"; else echo "not pinned to a CPU"; fi
echo "tools: $( [ $have_hf -eq 1 ] && hyperfine --version | head -1 || echo 'no hyperfine'), sc $( [ $have_sc -eq 1 ] && dpkg-query -W -f='${Version}' sc 2>/dev/null || echo 'missing')"
if readelf -l floor 2>/dev/null | grep -q INTERP; then
  echo "floor: orvek_minimal_evaluator, C++ runtime linked in, C library shared (no static C library here)"
else
  echo "floor: orvek_minimal_evaluator, linked statically"
fi
echo "runs: $ROUNDS rounds of $RUNS runs (+$WARMUP warm-up) per command; median of all runs, [lowest-highest round median]; peak memory = max RSS"
for m in "${missing[@]}"; do echo "missing: $m"; done
for l in "${failed[@]}"; do echo "FAILED to time $l (${CMD[$l]}): $(tail -2 "times/$l.err" | tr '\n' ' ')"; done
echo

echo "Workloads (ORVEK interactive = opened with a key script, load and recalculation, File / Quit):"
for w in "${WORKLOADS[@]}"; do
  printf '%-8s %5s cells\n' "$w" "$(cells_of "$w")"
  printf '  ORVEK interactive, headless  %s\n' "$(cell "i-$w")"
  printf '  ORVEK --recalc               %s\n' "$(cell "r-$w")"
  [ $have_sc -eq 1 ] && printf '  sc -q                        %s\n' "$(cell "s-$w")"
  printf '  floor                        %s\n' "$(cell "f-$w")"
  line="  values: ORVEK (--export=csv) ${VALUE[$w]:-none}, floor ${FLOOR_VALUE[$w]:-none}"
  if same "${VALUE[$w]:-}" "${FLOOR_VALUE[$w]:-}"; then line="$line (same)"; else line="$line (DIFFERENT)"; fi
  if [ $have_sc -eq 1 ]; then
    if same "${VALUE[$w]:-}" "${SC_VALUE[$w]:-}"; then line="$line, sc ${SC_VALUE[$w]:-none} (same)"
    else line="$line, sc ${SC_VALUE[$w]:-none} (WRONG)"; fi
  fi
  echo "$line"
done
if [ $have_sc -eq 1 ]; then
  r_right=$(same "${VALUE[reverse]}" "${SC_VALUE[reverse]:-}" && echo right || echo "wrong, the right one is ${VALUE[reverse]}")
  rr_right=$(same "${VALUE[reverse]}" "${SC_VALUE[reverse-raised]:-}" && echo right || echo "wrong, the right one is ${VALUE[reverse]}")
  echo "sc on the reverse chain, both ways:"
  echo "  by default (at most 10 passes)       $(cell s-reverse): value ${SC_VALUE[reverse]:-none}, $r_right"
  echo "  $(sed -n 2p reverse-raised.sc) (one per cell)  $(cell s-reverse-raised): value ${SC_VALUE[reverse-raised]:-none}, $rr_right"
fi
echo

echo "Ratios:                     sc/interactive  sc/--recalc  interactive/floor  --recalc/floor"
for w in "${WORKLOADS[@]}"; do
  printf '  %-24s %11s %13s %15s %16s\n' "$w" "$(rx "${MS[s-$w]:-}" "${MS[i-$w]}")" \
    "$(rx "${MS[s-$w]:-}" "${MS[r-$w]}")" "$(rx "${MS[i-$w]}" "${MS[f-$w]}")" "$(rx "${MS[r-$w]}" "${MS[f-$w]}")"
done
[ $have_sc -eq 1 ] && printf '  %-24s %11s %13s\n' "reverse, sc raised" "$(rx "${MS[s-reverse-raised]:-}" "${MS[i-reverse]}")" \
  "$(rx "${MS[s-reverse-raised]:-}" "${MS[r-reverse]}")"
echo

# Least squares over the forward chains: "INTERCEPT-MS SLOPE-US R2".
fit() {
  local p=$1 n pts=""
  for n in "${SIZES[@]}" 28000; do
    local l="$p-forward-$n"; [ "$n" = 28000 ] && l="$p-forward"
    [ -n "${MS[$l]:-}" ] && pts="$pts $n ${MS[$l]}"
  done
  echo "$pts" | awk '{ n = NF / 2; if (n < 2) exit
    for (i = 1; i <= NF; i += 2) { x = $i; y = $(i + 1); sx += x; sy += y; sxx += x * x; sxy += x * y; syy += y * y }
    b = (n * sxy - sx * sy) / (n * sxx - sx * sx); a = (sy - b * sx) / n
    r = (n * sxy - sx * sy) / sqrt((n * sxx - sx * sx) * (n * syy - sy * sy))
    printf "%.3f %.4f %.4f", a, 1000 * b, r * r }'
}
echo "Forward chain, 1k..28k cells (fixed cost = intercept of the fit):"
printf '  %6s  %-32s  %-32s  %s\n' cells "interactive" "--recalc" floor
for n in "${SIZES[@]}" 28000; do
  w=forward-$n; [ "$n" = 28000 ] && w=forward
  printf '  %6s  %-32s  %-32s  %s\n' "$n" "$(cell "i-$w")" "$(cell "r-$w")" "$(cell "f-$w")"
done
declare -A FIT_A=() FIT_B=()
for p in i r f; do
  read -r FIT_A[$p] FIT_B[$p] r2 <<< "$(fit $p)"
  name=$(case $p in i) echo "interactive";; r) echo "--recalc";; f) echo "floor";; esac)
  [ -n "${FIT_A[$p]}" ] && printf '  fit %-12s %6.3f ms + %.4f us a cell (r^2 %s)\n' "$name" "${FIT_A[$p]}" "${FIT_B[$p]}" "$r2"
done
echo

echo "File / Validate Tax File (key script: open, validate, answer Proceed, Quit) against opening and leaving the same file:"
for w in "${CHAINS[@]}"; do
  printf '  %-8s validate %s; open and leave %s; %s\n' "$w" "$(cell "v-$w")" "$(cell "o-$w")" "$(rx "${MS[v-$w]:-}" "${MS[o-$w]:-}")"
  if [ -n "${COUNTER_SHARE[$w]:-}" ]; then
    echo "           progress counters: ${COUNTER_SHARE[$w]}% (callgrind, both runs: ${COUNTER_NOTE[$w]})"
  elif [ -n "${COUNTER_NOTE[$w]:-}" ]; then
    echo "           progress counters: not measured (${COUNTER_NOTE[$w]})"
  fi
done
[ ${#COUNTER_SHARE[@]} -gt 0 ] && echo "  (the counters' share counts instructions: what $COUNTER_FUNCTION...) costs with what it draws, over what"
echo "   the validate run executes beyond opening and leaving; the writes and fsync of validation are not in it)"
echo

# --- goals ----------------------------------------------------------------
verdict() { if [ "$1" = 1 ]; then echo "met"; else echo "not met"; fi; }
atleast() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a ~ /^[-+]?[0-9.]+$/ && a + 0 >= b) }'; }
atmost() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a ~ /^[-+]?[0-9.]+$/ && a + 0 <= b) }'; }
echo "Goals (each on the interactive headless run and on --recalc):"
no_time_sc=$( { [ $have_hf -eq 1 ] || echo -n "no hyperfine"; [ $have_hf -eq 0 ] && [ $have_sc -eq 0 ] && echo -n ", "; [ $have_sc -eq 1 ] || echo -n "no sc"; } )

if [ $have_hf -eq 0 ] || [ $have_sc -eq 0 ]; then
  echo "- at least 10 times faster than sc on each 28k workload: not measured ($no_time_sc)"
else
  ok=1; figs=""
  for w in "${CHAINS[@]}"; do
    a=$(ratio "${MS[s-$w]}" "${MS[i-$w]}"); b=$(ratio "${MS[s-$w]}" "${MS[r-$w]}")
    atleast "$a" 10 && atleast "$b" 10 || ok=0
    figs="$figs $w $(x_of "$a")/$(x_of "$b")"
    [ "$w" = reverse ] && figs="$figs (sc raised: $(rx "${MS[s-reverse-raised]:-}" "${MS[i-$w]}")/$(rx "${MS[s-reverse-raised]:-}" "${MS[r-$w]}"))"
    figs="$figs,"
  done
  echo "- at least 10 times faster than sc on each 28k workload (reverse against sc by default):${figs%,}: $(verdict $ok)"
fi

if [ $have_hf -eq 0 ]; then
  echo "- within 1.2 times of the static floor: not measured (no hyperfine)"
else
  ok=1; figs=""
  for w in "${CHAINS[@]}"; do
    a=$(ratio "${MS[i-$w]}" "${MS[f-$w]}"); b=$(ratio "${MS[r-$w]}" "${MS[f-$w]}")
    atmost "$a" 1.2 && atmost "$b" 1.2 || ok=0
    figs="$figs $w $(x_of "$a")/$(x_of "$b"),"
  done
  echo "- within 1.2 times of the static floor on each 28k workload:${figs%,}: $(verdict $ok)"
fi

if [ $have_hf -eq 0 ] || [ $have_sc -eq 0 ]; then
  echo "- the 694-cell return in at most half of sc's time: not measured ($no_time_sc)"
else
  a=$(ratio "${MS[i-return]}" "${MS[s-return]}"); b=$(ratio "${MS[r-return]}" "${MS[s-return]}")
  ok=1; atmost "$a" 0.5 && atmost "$b" 0.5 || ok=0
  echo "- the 694-cell return in at most half of sc's time: ${a}/${b} of sc's time: $(verdict $ok)"
fi

if [ -z "${FIT_A[i]:-}" ] || [ -z "${FIT_A[r]:-}" ] || [ -z "${FIT_A[f]:-}" ]; then
  echo "- fixed cost within 0.3 ms of the floor's: not measured (no hyperfine)"
else
  a=$(awk -v x="${FIT_A[i]}" -v y="${FIT_A[f]}" 'BEGIN { printf "%+.2f", x - y }')
  b=$(awk -v x="${FIT_A[r]}" -v y="${FIT_A[f]}" 'BEGIN { printf "%+.2f", x - y }')
  ok=1; atmost "$a" 0.3 && atmost "$b" 0.3 || ok=0
  echo "- fixed cost (intercept of the 1k..28k fit) within 0.3 ms of the floor's: ${a}/${b} ms (floor ${FIT_A[f]} ms): $(verdict $ok)"
fi

if [ $have_hf -eq 0 ] || [ $validate_ok -eq 0 ]; then
  echo "- File / Validate of a 28k file in at most 2.5 times opening and leaving it: not measured ($( [ $have_hf -eq 0 ] && echo 'no hyperfine' || echo 'the key script failed'))"
else
  ok=1; figs=""
  for w in "${CHAINS[@]}"; do
    a=$(ratio "${MS[v-$w]:-}" "${MS[o-$w]:-}"); atmost "$a" 2.5 || ok=0; figs="$figs $w $(x_of "$a"),"
  done
  echo "- File / Validate of a 28k file in at most 2.5 times opening and leaving it:${figs%,}: $(verdict $ok)"
fi
if [ ${#COUNTER_SHARE[@]} -eq 0 ]; then
  echo "- the progress counters under 2% of validation: not measured ($( [ $have_cg -eq 1 ] && echo 'see above' || echo 'no valgrind'))"
else
  ok=1; figs=""
  for w in "${CHAINS[@]}"; do
    if [ -z "${COUNTER_SHARE[$w]:-}" ]; then figs="$figs $w not measured,"; continue; fi
    awk -v a="${COUNTER_SHARE[$w]}" 'BEGIN { exit !(a < 2) }' || ok=0; figs="$figs $w ${COUNTER_SHARE[$w]}%,"
  done
  echo "- the progress counters under 2% of validation (callgrind):${figs%,}: $(verdict $ok)"
fi

if [ $have_time -eq 0 ]; then
  echo "- peak memory under $MB_LIMIT MB at the format limit: not measured (no GNU time)"
else
  worst=0; worst_at=""
  for w in "${CHAINS[@]}"; do
    for p in i r v; do
      m=${MB[$p-$w]:-}
      [ -n "$m" ] && awk -v a="$m" -v b="$worst" 'BEGIN { exit !(a > b) }' && { worst=$m; worst_at="$p-$w"; }
    done
  done
  name=$(case ${worst_at%%-*} in i) echo interactive;; r) echo --recalc;; v) echo validate;; esac)
  ok=1; awk -v a="$worst" -v b="$MB_LIMIT" 'BEGIN { exit !(a < b) }' || ok=0
  echo "- peak memory under $MB_LIMIT MB at the format limit (28k files, 32,175 of 32,767 records): largest $worst MB ($name, ${worst_at#*-}): $(verdict $ok)"
fi
echo
echo "Timing took ${elapsed} s; the whole comparison $SECONDS s."
exit 0
