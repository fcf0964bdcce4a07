#!/usr/bin/env bash
# Where the instructions of a whole run go: callgrind on ORVEK --recalc and
# on the interactive headless run (open, File / Quit) of a workload of
# orvek_make_bench_files, each listed by the functions' own cost (inlined
# pieces of a function added together) and by inclusive cost. Callgrind
# counts instructions, not time: page faults, system calls and cache misses
# are not in it (perf would show them where the machine counts events).
# Usage: bench/profile.sh BUILD-FOLDER [WORKLOAD [TOP]]
set -uo pipefail
BUILD=${1:-build}
W=${2:-forward}
TOP=${3:-25}
OUT=$BUILD/bench-compare
if ! command -v valgrind >/dev/null || ! command -v callgrind_annotate >/dev/null; then
  echo "valgrind is not installed: no profile (make bench-compare installs it as root)."
  exit 0
fi
for f in orvek orvek_make_bench_files; do
  [ -x "$BUILD/$f" ] || { echo "$BUILD/$f is missing: build it first."; exit 1; }
done
mkdir -p "$OUT/profile" "$OUT/config"
if [ ! -f "$OUT/$W/TELMIR.TAX" ] || [ "$BUILD/orvek_make_bench_files" -nt "$OUT/$W.check" ]; then
  "$BUILD/orvek_make_bench_files" "$OUT" "$W" >/dev/null || exit 1
fi
cp "$BUILD/orvek" "$OUT/orvek" || exit 1
cd "$OUT" || exit 1
export XDG_CONFIG_HOME=$PWD/config ORVEK_TODAY=2024-03-15
unset ORVEK_KEYS ORVEK_SCREEN NO_COLOR
printf '<space>y<enter>1q' > open-and-leave.keys  # as in bench/compare.sh

# "SELF% CALLS-FREE-NAME" for the TOP functions by their own cost.
self_top() {
  callgrind_annotate --auto=no --threshold=100 "$1" 2>/dev/null | awk -v top="$TOP" '
    /PROGRAM TOTALS/ { t = $1; gsub(/,/, "", t); next }
    /^ *[0-9,]+ +\(/ && t {
      v = $1; gsub(/,/, "", v)
      name = $0; sub(/^ *[0-9,]+ +\([ 0-9.]+%\) +/, "", name); sub(/ \[\/[^]]*\]$/, "", name)
      sub(/^[^:]*:/, "", name)  # the source file: inlined pieces of one function come from several
      cost[name] += v
    }
    END { for (n in cost) printf "%6.2f%%  %s\n", 100 * cost[n] / t, n }' | sort -k1,1gr | head -n "$TOP"
}
# The TOP functions of ORVEK by inclusive cost, main and what it calls.
inclusive_top() {
  callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$1" 2>/dev/null | awk -v top="$TOP" '
    /PROGRAM TOTALS/ { t = $1; gsub(/,/, "", t); next }
    /^ *[0-9,]+ +\(/ && t && /\[.*orvek\]$/ {
      v = $1; gsub(/,/, "", v)
      name = $0; sub(/^ *[0-9,]+ +\([ 0-9.]+%\) +/, "", name); sub(/ \[\/[^]]*\]$/, "", name); sub(/^[^:]*:/, "", name)
      if (name ~ /^(\(below main\)|main|std::_Function_handler)/ || seen[name]++) next
      printf "%6.2f%%  %s\n", 100 * v / t, name
      if (++n >= top) exit
    }'
}
profile() {
  local name=$1; shift
  env "$@" >/dev/null 2>&1 < /dev/null
  local total
  total=$(callgrind_annotate --auto=no "profile/$name.callgrind" 2>/dev/null | awk '/PROGRAM TOTALS/ { print $1; exit }')
  echo "== $name: $total instructions"
  echo "-- own cost"
  self_top "profile/$name.callgrind" | cut -c1-160
  echo "-- inclusive"
  inclusive_top "profile/$name.callgrind" | cut -c1-160
  echo
}
profile "recalc-$W" valgrind --tool=callgrind --callgrind-out-file="profile/recalc-$W.callgrind" ./orvek --recalc "$W/TELMIR.TAX"
profile "interactive-$W" ORVEK_KEYS=open-and-leave.keys valgrind --tool=callgrind \
  --callgrind-out-file="profile/interactive-$W.callgrind" ./orvek "$W/TELMIR.TAX"
echo "(callgrind files in $OUT/profile/; callgrind_annotate --inclusive=yes FILE for the rest)"
