#!/usr/bin/env bash
# Opening a book of 100,000 postings and printing every account's balance,
# against `ledger bal` over the same postings written as a ledger journal.
# Both run with glibc's huge-page malloc, as the page faults of this kind of
# machine would otherwise weigh on the one that allocates more. Runs are
# taken in turn; prints each pair and the median of their ratios.
#   bench/open_vs_ledger.sh [RUNS]       (default 11)
# Uses the Release build in build/release (RAVNBOK_RELEASE_BUILD to change), as
# bench/open_book.sh says; needs ledger (scripts/setup installs it).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${RAVNBOK_RELEASE_BUILD:-build/release}
tool=$build/bench/open_book
runs=${1:-11}
[[ -x $tool ]] || { echo "open_book is not built in $build: see bench/open_book.sh" >&2; exit 1; }
command -v ledger > /dev/null || { echo "ledger is not installed: run scripts/setup" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" make "$work/book" > /dev/null
"$tool" ledger "$work/book" > "$work/journal.ledger"
export GLIBC_TUNABLES=glibc.malloc.hugetlb=1

# Both agree on what they print before either is timed.
"$tool" open "$work/book" | awk '$2 != "0,00" { n++ } END { print n }' > "$work/ours"
ledger -f "$work/journal.ledger" bal --flat --no-total | grep -c 'Konti:' > "$work/theirs"
cmp -s "$work/ours" "$work/theirs" ||
  { echo "the accounts with a balance differ: $(cat "$work/ours") against $(cat "$work/theirs")" >&2; exit 1; }

seconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  echo "$EPOCHREALTIME - $start" | bc -l
}

ratios=()
for ((i = 0; i < runs; i++)); do
  ours=$(seconds "$tool" open "$work/book")
  theirs=$(seconds ledger -f "$work/journal.ledger" bal)
  ratio=$(echo "$ours / $theirs" | bc -l)
  ratios+=("$ratio")
  printf 'run %2d: open+balances %.3f s, ledger bal %.3f s, ratio %.3f\n' "$((i + 1))" "$ours" "$theirs" "$ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
printf 'median ratio open+balances / ledger bal over %d runs: %.3f (load %s)\n' "$runs" "$median" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
