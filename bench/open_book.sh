#!/usr/bin/env bash
# Makes books of 100,000 and 999,990 postings and times opening each as a
# whole process: every checksum verified, every account's balance printed.
# Reports the best and the median wall time and the largest resident size
# over the runs, beside md5sum of the journal file taken in turn with them,
# for 100,000 postings also with 2,000 posted voucher files (about 190 MB).
# The large book is made once and kept in $RAVNBOK_OPEN_BENCH_CACHE (default
# ${TMPDIR:-/tmp}/ravnbok-open-bench); delete it after changing its maker.
#   bench/open_book.sh [RUNS]            (default 11)
# Uses the Release build in build/release, as README.md's benchmark recipe
# makes it (RAVNBOK_RELEASE_BUILD to change):
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVNBOK_TESTS=OFF -DRAVNBOK_BENCH=ON
#   cmake --build build/release -j3 --target open_book
set -euo pipefail
cd "$(dirname "$0")/.."

build=${RAVNBOK_RELEASE_BUILD:-build/release}
tool=$build/bench/open_book
runs=${1:-11}
[[ -x $tool ]] || { echo "open_book is not built in $build: build the benchmarks as this script's first lines say" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median_of() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

measure() {
  local label=$1 folder=$2
  local journal
  journal=$(find "$folder" -name posteringer.csv | head -1)
  "$tool" open "$folder" > "$work/balances-$label.txt"
  local times=() sums=() rss=0
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$tool" open "$folder" > /dev/null
    read -r seconds kib < "$work/time"
    times+=("$seconds")
    ((kib > rss)) && rss=$kib
    /usr/bin/time -f "%e" -o "$work/time" md5sum "$journal" > /dev/null
    sums+=("$(cat "$work/time")")
  done
  local best median md5 size
  best=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
  median=$(printf '%s\n' "${times[@]}" | median_of)
  md5=$(printf '%s\n' "${sums[@]}" | median_of)
  size=$(stat -c %s "$journal")
  printf '%-28s best %s s, median %s s over %d runs, max RSS %d KiB (%.1f MiB), %d balances\n' "$label" "$best" \
    "$median" "$runs" "$rss" "$(echo "$rss / 1024" | bc -l)" "$(wc -l < "$work/balances-$label.txt")"
  printf '%-28s md5sum of the journal (%d bytes): median %s s; open/md5sum %.2f, peak/journal %.2f\n' "" "$size" \
    "$md5" "$(echo "$median / ($md5 + 0.001)" | bc -l)" "$(echo "$rss * 1024 / $size" | bc -l)"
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
measure "999,990 postings" "$large"
measure "100,000 postings" "$work/plain"
measure "with 2,000 voucher files" "$work/vouchers"
cmp -s "$work/balances-100,000 postings.txt" "$work/balances-with 2,000 voucher files.txt" ||
  { echo "the two books do not balance alike" >&2; exit 1; }
md5sum "$work/balances-100,000 postings.txt" | sed 's/ .*/  (md5 of the printed balances)/'
