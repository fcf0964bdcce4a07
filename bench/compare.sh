#!/usr/bin/env bash
# Whole-process comparison with the sc spreadsheet calculator and with
# orvek_minimal_evaluator, the least a program can do to give the same
# value: the four workloads of orvek_make_bench_files, each as a tax file
# and as the same graph for sc, timed alternately with hyperfine (load,
# calculate, leave). Prints each median, the ratios the speed goals are
# stated in, and whether all computed the same value for the workload's
# check cell.
# Usage: bench/compare.sh BUILD-FOLDER [ROUNDS]
set -uo pipefail
BUILD=${1:-build}
ROUNDS=${2:-3}
ORVEK=$BUILD/orvek
MINIMAL=$BUILD/orvek_minimal_evaluator
OUT=$BUILD/bench-compare
WORKLOADS=(forward reverse diamond return)

if ! command -v hyperfine >/dev/null; then
  echo "hyperfine is not installed: nothing timed (make bench-compare installs it as root)."
  exit 0
fi
if [ ! -x "$MINIMAL" ]; then
  echo "$MINIMAL is missing: build the target orvek_minimal_evaluator (make bench-compare does)."
  exit 1
fi
have_sc=1
if ! command -v sc >/dev/null; then
  have_sc=0
  echo "sc is not installed: ORVEK is timed alone (make bench-compare installs it as root)."
fi

mkdir -p "$OUT"
# Timed as copies, the way make install and the package put them in place:
# the file the linker wrote starts slower (about 0.06 ms here) since the
# kernel maps it from smaller page-cache pieces than a file copied whole.
cp "$ORVEK" "$OUT/orvek" && cp "$MINIMAL" "$OUT/orvek_minimal_evaluator" || exit 1
ORVEK=$OUT/orvek
MINIMAL=$OUT/orvek_minimal_evaluator
for w in "${WORKLOADS[@]}"; do
  if [ ! -f "$OUT/$w/TELMIR.TAX" ] || [ "$BUILD/orvek_make_bench_files" -nt "$OUT/$w.check" ]; then
    "$BUILD/orvek_make_bench_files" "$OUT" "$w" || exit 1
  fi
done

# The median of the per-round medians hyperfine reports for one command.
median_ms() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else printf "%.2f", 1000 * v[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "nan" }'; }

declare -A orvek_ms sc_ms minimal_ms
for w in "${WORKLOADS[@]}"; do
  read -r form cell address < "$OUT/$w.check"
  orvek_cmd="$ORVEK --export=csv --form=$form $OUT/$w/TELMIR.TAX"
  sc_cmd="sc -q $OUT/$w.sc"
  minimal_cmd="$MINIMAL $OUT/$w/TELMIR.TAX $form $cell"
  commands=("$orvek_cmd" "$minimal_cmd")
  [ $have_sc -eq 1 ] && commands+=("$sc_cmd")
  : > "$OUT/$w.orvek.times"
  : > "$OUT/$w.sc.times"
  : > "$OUT/$w.minimal.times"
  for ((r = 1; r <= ROUNDS; r++)); do
    # Each round another one goes first, so that none always meets a warm machine.
    set --
    for ((i = 0; i < ${#commands[@]}; i++)); do set -- "$@" "${commands[(i + r - 1) % ${#commands[@]}]}"; done
    hyperfine -N --warmup 3 --runs 15 --style none --export-csv "$OUT/$w.round.csv" "$@" >/dev/null 2>&1 || {
      echo "$w: hyperfine failed"; exit 1; }
    # command,mean,stddev,median,...
    awk -F, -v o="$orvek_cmd" -v s="$sc_cmd" -v m="$minimal_cmd" -v of="$OUT/$w.orvek.times" \
      -v sf="$OUT/$w.sc.times" -v mf="$OUT/$w.minimal.times" \
      'NR > 1 { if ($1 == o) print $4 >> of; else if ($1 == s) print $4 >> sf; else if ($1 == m) print $4 >> mf }' \
      "$OUT/$w.round.csv"
  done
  orvek_ms[$w]=$(median_ms < "$OUT/$w.orvek.times")
  sc_ms[$w]=$(median_ms < "$OUT/$w.sc.times")
  minimal_ms[$w]=$(median_ms < "$OUT/$w.minimal.times")

  value=$("$ORVEK" --export=csv --form="$form" "$OUT/$w/TELMIR.TAX" | awk -F, -v c="$cell" '$2 == c { print $4 }')
  # The minimal evaluator prints the value as the export does: the texts agree.
  minimal_value=$($minimal_cmd)
  if [ -n "$value" ] && [ "$minimal_value" = "$value" ]; then minimal_same="same value"
  else minimal_same="DIFFERENT VALUES"; fi
  if [ $have_sc -eq 1 ]; then
    sc_value=$(echo "eval $address" | sc -q "$OUT/$w.sc" 2>/dev/null | tail -1)
    # ORVEK shows cents and keeps amounts in single precision.
    same=$(awk -v a="$value" -v b="$sc_value" 'BEGIN {
      d = a - b; if (d < 0) d = -d; m = (b < 0 ? -b : b);
      print (a != "" && b != "" && d <= 0.005 + 1e-6 * m) ? "same value" : "DIFFERENT VALUES" }')
    [ "$w" = reverse ] && [ "$same" != "same value" ] && same="$same: sc stops at its iteration limit"
    printf '%-8s ORVEK %7s ms   sc %7s ms   sc/ORVEK %6s   %s (ORVEK %s, sc %s)\n' "$w" "${orvek_ms[$w]}" \
      "${sc_ms[$w]}" "$(ratio "${sc_ms[$w]}" "${orvek_ms[$w]}")" "$same" "$value" "$sc_value"
  else
    printf '%-8s ORVEK %7s ms   value %s\n' "$w" "${orvek_ms[$w]}" "$value"
  fi
  printf '%-8s %16s   minimal %7s ms   ORVEK/minimal %6s   %s (minimal %s)\n' "" "" "${minimal_ms[$w]}" \
    "$(ratio "${orvek_ms[$w]}" "${minimal_ms[$w]}")" "$minimal_same" "$minimal_value"
done

echo
echo "Goals (whole process):"
for w in forward reverse diamond; do
  [ $have_sc -eq 1 ] && printf '  %-8s at least 10 times faster than sc: %sx\n' "$w" "$(ratio "${sc_ms[$w]}" "${orvek_ms[$w]}")"
done
for w in forward reverse diamond; do
  printf '  %-8s within 1.5 times of the minimal reader-evaluator: %sx\n' "$w" "$(ratio "${orvek_ms[$w]}" "${minimal_ms[$w]}")"
done
for w in reverse diamond; do
  printf '  %-8s within 1.2 times of the forward chain: %sx (the minimal reader-evaluator: %sx)\n' "$w" \
    "$(ratio "${orvek_ms[$w]}" "${orvek_ms[forward]}")" "$(ratio "${minimal_ms[$w]}" "${minimal_ms[forward]}")"
done
[ $have_sc -eq 1 ] && printf '  return   half of sc'"'"'s time or less: %sx of sc\n' "$(ratio "${orvek_ms[return]}" "${sc_ms[return]}")"
printf '  (return   %sx the minimal reader-evaluator'"'"'s time, where start-up is most of both)\n' \
  "$(ratio "${orvek_ms[return]}" "${minimal_ms[return]}")"
exit 0
