#!/usr/bin/env bash
# Opening a book of 100,000 postings and printing every account's balance,
# against `ledger bal` over the same postings written as a ledger journal.
# Both run with glibc's huge-page malloc, as the page faults of this kind of
# machine would otherwise weigh on the one that allocates more. Runs are
# taken in turn; prints each pair's wall and CPU time (user and system) and
# the medians of their ratios.
#   bench/open_vs_ledger.sh [RUNS]       (default 9)
# RAVNBOK_BENCH_CPUS (a taskset list such as "6,7") runs both on those
# cores. Uses the Release build in build/release (RAVNBOK_RELEASE_BUILD to
# change), as bench/open_book.sh says; needs ledger (scripts/setup installs
# it).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${RAVNBOK_RELEASE_BUILD:-build/release}
tool=$build/bench/open_book
runs=${1:-9}
[[ -x $tool ]] || { echo "open_book is not built in $build: see bench/open_book.sh" >&2; exit 1; }
command -v ledger > /dev/null || { echo "ledger is not installed: run scripts/setup" >&2; exit 1; }
pin=()
[[ -z ${RAVNBOK_BENCH_CPUS:-} ]] || pin=(taskset -c "$RAVNBOK_BENCH_CPUS")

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

# "wall cpu" in seconds of the command, its output thrown away; bash's own
# timing, to the millisecond, of the child alone.
timed() {
  local TIMEFORMAT='%3R %3U %3S'
  { time "${pin[@]}" "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

walls=() cpus=()
for ((i = 0; i < runs; i++)); do
  read -r our_wall our_cpu < <(timed "$tool" open "$work/book")
  read -r their_wall their_cpu < <(timed ledger -f "$work/journal.ledger" bal)
  wall=$(echo "$our_wall / $their_wall" | bc -l)
  cpu=$(echo "$our_cpu / $their_cpu" | bc -l)
  walls+=("$wall") cpus+=("$cpu")
  printf 'run %2d: open+balances %.3f s (CPU %.3f s), ledger bal %.3f s (CPU %.3f s), ratio %.3f (CPU %.3f)\n' \
    "$((i + 1))" "$our_wall" "$our_cpu" "$their_wall" "$their_cpu" "$wall" "$cpu"
done
printf 'median ratio open+balances / ledger bal over %d runs: %.3f, CPU %.3f (load %s%s)\n' "$runs" \
  "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)" "${RAVNBOK_BENCH_CPUS:+, both on cores $RAVNBOK_BENCH_CPUS}"
