#!/usr/bin/env bash
# Makes books of 100,000 and 999,990 postings and times opening each as a
# whole process: every checksum verified, every account's balance printed.
# Each open is taken in turn with md5sum of the journal file, the floor of
# one pass over its bytes. Reports, over the pairs, the medians of the open's
# and md5sum's CPU time (user and system, both threads of the open included)
# and wall time, the medians of the ratios of the pairs, and the largest
# resident size of an open against the journal's size; for 100,000 postings
# also with 2,000 posted voucher files (about 190 MB).
# The large book is made once and kept in $RAVNBOK_OPEN_BENCH_CACHE (default
# ${TMPDIR:-/tmp}/ravnbok-open-bench); delete it after changing its maker.
#   bench/open_book.sh [RUNS]            (default 11)
# RAVNBOK_BENCH_CPUS (a taskset list such as "6,7") runs both sides on those
# cores, so that the open's second thread competes for the same ones as
# everything else. Uses the Release build in build/release
# (RAVNBOK_RELEASE_BUILD to change), as docs/developing.md's benchmark
# recipe makes it:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVNBOK_TESTS=OFF -DRAVNBOK_BENCH=ON
#   cmake --build build/release -j3 --target open_book
set -euo pipefail
cd "$(dirname "$0")/.."

build=${RAVNBOK_RELEASE_BUILD:-build/release}
tool=$build/bench/open_book
runs=${1:-11}
[[ -x $tool ]] || { echo "open_book is not built in $build: build the benchmarks as this script's first lines say" >&2; exit 1; }
pin=()
[[ -z ${RAVNBOK_BENCH_CPUS:-} ]] || pin=(taskset -c "$RAVNBOK_BENCH_CPUS")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median of one column of a file of numbers.
column_median() { awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# "wall cpu" in seconds of the command, its output thrown away; bash's own
# timing, to the millisecond, of the child alone.
timed() {
  local TIMEFORMAT='%3R %3U %3S'
  { time "${pin[@]}" "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

measure() {
  local label=$1 folder=$2
  local journal size rss=0 kib
  journal=$(find "$folder" -name posteringer.csv | head -1)
  size=$(stat -c %s "$journal")
  "${pin[@]}" "$tool" open "$folder" > "$work/balances-$label.txt"
  # Resident sizes apart from the timed runs: the measuring tool has a
  # start of its own.
  for ((i = 0; i < 3; i++)); do
    /usr/bin/time -f "%M" -o "$work/rss" "${pin[@]}" "$tool" open "$folder" > /dev/null
    kib=$(cat "$work/rss")
    ((kib > rss)) && rss=$kib
  done
  : > "$work/pairs"
  for ((i = 0; i < runs; i++)); do
    read -r open_wall open_cpu < <(timed "$tool" open "$folder")
    read -r sum_wall sum_cpu < <(timed md5sum "$journal")
    echo "$open_wall $open_cpu $sum_wall $sum_cpu" \
      "$(echo "$open_cpu / $sum_cpu" | bc -l)" "$(echo "$open_wall / $sum_wall" | bc -l)" >> "$work/pairs"
  done
  printf '%-26s open: median CPU %s s, wall %s s; md5sum of the journal (%d bytes): CPU %s s, wall %s s\n' \
    "$label" "$(column_median "$work/pairs" 2)" "$(column_median "$work/pairs" 1)" "$size" \
    "$(column_median "$work/pairs" 4)" "$(column_median "$work/pairs" 3)"
  printf '%-26s open/md5sum over %d pairs: CPU %.2f, wall %.2f (medians of the ratios); max RSS %.1f MiB, %.2f of the journal; %d balances\n' \
    "" "$runs" "$(column_median "$work/pairs" 5)" "$(column_median "$work/pairs" 6)" "$(echo "$rss / 1024" | bc -l)" \
    "$(echo "$rss * 1024 / $size" | bc -l)" "$(wc -l < "$work/balances-$label.txt")"
}

cache=${RAVNBOK_OPEN_BENCH_CACHE:-${TMPDIR:-/tmp}/ravnbok-open-bench}
large=$cache/999990
if [[ ! -f $large/made ]]; then
  rm -rf "$large"
  "$tool" make "$large" 0 999990 > /dev/null
  touch "$large/made"
fi

"$tool" make "$work/plain" > /dev/null
"$tool" make "$work/vouchers" 2000 > /dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)${RAVNBOK_BENCH_CPUS:+, both on cores $RAVNBOK_BENCH_CPUS}"
measure "999,990 postings" "$large"
measure "100,000 postings" "$work/plain"
measure "with 2,000 voucher files" "$work/vouchers"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
cmp -s "$work/balances-100,000 postings.txt" "$work/balances-with 2,000 voucher files.txt" ||
  { echo "the two books do not balance alike" >&2; exit 1; }
md5sum "$work/balances-100,000 postings.txt" | sed 's/ .*/  (md5 of the printed balances)/'
