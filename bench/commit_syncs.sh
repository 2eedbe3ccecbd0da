#!/usr/bin/env bash
# Counts from outside, with strace, the syncs (fsync, fdatasync, syncfs,
# sync_file_range) that one new invoice makes in a book of 100,000 postings,
# as "Bogfør (F10)" posts it, beside a posting of a daybook of as many lines
# typed into the same book: each a process of its own, run RUNS times in
# turn. Times are the benchmark's (ravnbok_gui_bench --benchmark_filter=invoice).
#   bench/commit_syncs.sh [RUNS]            (default 3)
# Uses the Release build in build/release (RAVNBOK_RELEASE_BUILD to change),
# made as docs/developing.md's benchmark recipe says, with the target
# commit_syncs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${RAVNBOK_RELEASE_BUILD:-build/release}
tool=$build/bench/commit_syncs
runs=${1:-3}
[[ -x $tool ]] || { echo "commit_syncs is not built in $build" >&2; exit 1; }
command -v strace > /dev/null || { echo "strace is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" make "$work/bruger"

# The sum of the calls and each kind's count, from strace's summary
# (% time, seconds, usecs/call, calls, errors, syscall).
syncs_of() {
  strace -f -c -e trace=fsync,fdatasync,syncfs,sync_file_range -o "$work/calls" "$tool" "$1" "$work/bruger"
  awk '$NF ~ /^(fsync|fdatasync|syncfs|sync_file_range)$/ { n[$NF] = $4; total += $4 }
       END { printf "%d (", total; sep = ""; for (k in n) { printf "%s%s %d", sep, k, n[k]; sep = ", " } print ")" }' \
    "$work/calls"
}

for ((i = 1; i <= runs; i++)); do
  echo "run $i: invoice: $(syncs_of invoice)"
  "$tool" typing "$work/bruger"
  echo "run $i: posting: $(syncs_of posting)"
done
