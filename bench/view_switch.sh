#!/usr/bin/env bash
# Times switching views in the real Release program under a virtual display,
# from outside: a book of 100,002 postings with debtor accounting (3,000
# invoices; the bank's sheet holds 33,000 entries) is opened, and then, round
# after round, each view is shown by its key from the master data view
# ("Stamdata", Ctrl+1), and the master data view again from it, the two
# switches taken in turn. A switch takes from the key sent (XTest) to the
# last drawing of the main window (the X server's damage reports), once the
# window has been still for a second (bench/tools/view_switch.cpp). The
# account sheet is the bank's: the chart shows it once before the rounds,
# and the first switch to the master data view is from it.
# Prints each view's first switch in the process, its median and best over
# the rounds, the median of the master data switches taken with it and their
# ratio; the same for the CPU time the program's GUI thread and the X server
# spent on each switch (the kernel's run times, which work of others on the
# machine does not inflate); and the resident memory the journal view adds,
# on its first showing, to the open book's on the master data view.
# Build first:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVNBOK_TESTS=OFF -DRAVNBOK_BENCH=ON
#   cmake --build build/release -j3
# Usage: bench/view_switch.sh [rounds]   (default 9)
#   RAVNBOK_RELEASE_BUILD names another build folder, RAVNBOK_PROGRAM another
#   program; RAVNBOK_BENCH_CPUS (a taskset list such as "6,7") keeps the
#   program on those cores and RAVNBOK_BENCH_SERVER_CPUS the virtual display's
#   X server on its own. The book is made once and kept in
#   $RAVNBOK_VIEW_BENCH_CACHE (default ${TMPDIR:-/tmp}/ravnbok-view-bench);
#   delete it after changing its maker. RAVNBOK_VIEW_SWITCH_TIMES names a
#   file to keep every switch's line in (view_switch.cpp says what they hold).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVNBOK_RELEASE_BUILD:-$root/build/release}"
program="${RAVNBOK_PROGRAM:-$build/ravnbok}"
maker="$build/bench/open_book"
tool="$build/bench/view_switch"
rounds="${1:-9}"
for built in "$program" "$maker" "$tool"; do
  [[ -x $built ]] || { echo "$(basename "$built") is not built in $build: build the benchmarks as this script's first lines say" >&2; exit 1; }
done

if [ -z "${RAVNBOK_BENCH_UNDER_XVFB:-}" ]; then
  server_pin=()
  if [ -n "${RAVNBOK_BENCH_SERVER_CPUS:-}" ]; then server_pin=(taskset -c "$RAVNBOK_BENCH_SERVER_CPUS"); fi
  RAVNBOK_BENCH_UNDER_XVFB=1 exec "${server_pin[@]}" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

pin=()
if [ -n "${RAVNBOK_BENCH_CPUS:-}" ]; then pin=(taskset -c "$RAVNBOK_BENCH_CPUS"); fi

cache="${RAVNBOK_VIEW_BENCH_CACHE:-${TMPDIR:-/tmp}/ravnbok-view-bench}"
if [[ ! -f $cache/made ]]; then
  rm -rf "$cache"
  mkdir -p "$cache"
  "$maker" make-debtor "$cache/.ravnbok" > /dev/null
  touch "$cache/made"
fi

home=$(mktemp -d)
work=$(mktemp -d)
program_pid=
finish() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2> /dev/null || true; wait "$program_pid" 2> /dev/null || true; fi
  rm -rf "$home" "$work"
}
trap finish EXIT
cp -a "$cache/.ravnbok" "$home/"

# The title of the program's main window, once it is shown.
main_window() { xdotool search --onlyvisible --class ravnbok 2> /dev/null | head -1 || true; }
# Waits up to a minute for the main window's title to end in the text, and
# closes the message boxes named on the way with Return.
wait_for_title() {
  local ending=$1 window title
  for ((i = 0; i < 300; i++)); do
    for window in $(xdotool search --onlyvisible --name . 2> /dev/null); do
      title=$(xdotool getwindowname "$window" 2> /dev/null || true)
      if [[ $title == "Sikkerhedskopiering anbefales" ]]; then
        xdotool windowfocus --sync "$window" key Return 2> /dev/null || true
      fi
    done
    window=$(main_window)
    if [ -n "$window" ] && [[ $(xdotool getwindowname "$window") == *"$ending" ]]; then return 0; fi
    sleep 0.1
  done
  echo "view_switch.sh: the main window never showed \"$ending\"; shown:" >&2
  for window in $(xdotool search --onlyvisible --name . 2> /dev/null); do xdotool getwindowname "$window" >&2; done
  return 1
}
# Gives the main window the keyboard and sends the keys.
keys() { xdotool windowfocus --sync "$(main_window)" key --delay 100 "$@"; }

HOME="$home" "${pin[@]}" "$program" > "$work/program.log" 2>&1 &
program_pid=$!
wait_for_title "Vælg regnskab"
sleep 1
keys Return
wait_for_title "Kassekladde"
# The bank's sheet, found by its name's first letter in the chart.
keys ctrl+3
wait_for_title "Kontoplan"
sleep 1
keys b alt+k
wait_for_title "Konto 5820: Bank"
sleep 1

views=(posteringsjournal=ctrl+5 resultat_og_balance=ctrl+6 kassekladde=ctrl+2 kontokort_bank=ctrl+4
  fakturaer=ctrl+7)
steps=()
for view in "${views[@]}"; do steps+=("stamdata/${view%%=*}=ctrl+1" "$view"); done
# The virtual display's own server, whatever other servers run beside it.
server_pid=$(pgrep -f "^Xvfb ${DISPLAY}( |\$)" | head -1 || true)
"$tool" --pid "$program_pid" --server-pid "${server_pid:-0}" --rounds "$rounds" "${steps[@]}" > "$work/times"

if [ -n "${RAVNBOK_VIEW_SWITCH_TIMES:-}" ]; then cp "$work/times" "$RAVNBOK_VIEW_SWITCH_TIMES"; fi

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

if awk '$3 < 0 { bad = 1 } END { exit !bad }' "$work/times"; then
  echo "view_switch.sh: a switch drew nothing:" >&2
  cat "$work/times" >&2
  exit 1
fi
echo "Switching views over 100,002 postings, $rounds rounds, each view from the master data view and back in turn"
echo "(ms from the key to the last drawing, and ms of CPU of the program's GUI thread and the X server together;"
echo " ratio = the view's median / the master data switches' median):"
printf '%-22s %8s %8s %8s %8s %7s %10s %10s %7s\n' view first median best "master" ratio "cpu" "master cpu" ratio
for view in "${views[@]}"; do
  name=${view%%=*}
  first=$(awk -v n="$name" '$1 == n && $2 == 1 { print $3 }' "$work/times")
  view_median=$(awk -v n="$name" '$1 == n { print $3 }' "$work/times" | median)
  view_best=$(awk -v n="$name" '$1 == n { print $3 }' "$work/times" | sort -n | head -1)
  master=$(awk -v n="stamdata/$name" '$1 == n { print $3 }' "$work/times" | median)
  view_cpu=$(awk -v n="$name" '$1 == n { print $6 + $7 }' "$work/times" | median)
  master_cpu=$(awk -v n="stamdata/$name" '$1 == n { print $6 + $7 }' "$work/times" | median)
  printf '%-22s %8s %8s %8s %8s %7s %10s %10s %7s\n' "$name" "$(ms "$first")" "$(ms "$view_median")" \
    "$(ms "$view_best")" "$(ms "$master")" "$(ratio "$view_median" "$master")" "$(ms "$view_cpu")" \
    "$(ms "$master_cpu")" "$(ratio "$view_cpu" "$master_cpu")"
done
all_master=$(awk '$1 ~ /^stamdata\// { print $3 }' "$work/times" | median)
echo "master data switches, all: median $(ms "$all_master") ms"
before=$(awk '$1 == "stamdata/posteringsjournal" && $2 == 1 { print $5 }' "$work/times")
after=$(awk '$1 == "posteringsjournal" && $2 == 1 { print $5 }' "$work/times")
echo "journal view's first showing: resident $((before / 1024)) MiB on the master data view with the book open," \
  "$((after / 1024)) MiB with the journal; +$(((after - before) / 1024)) MiB ($((after - before)) KiB)"
