#!/usr/bin/env bash
# Times whole starts of the Release program under a virtual display, each with
# a fresh home folder (or, with --returning, all in one home that a first
# start has set up, as a returning user's), beside the floor of a bare FLTK
# window linked the same way (bench/tools/bare_window.cpp), the two started in
# turn: from exec to the main window (the book selection) mapped, and from
# exec to the process ended, when the main window is closed through its close
# box the moment it is mapped (and any message box titled "Problem ved
# fjernsikkerhedskopiering" that the closing shows is closed as well). The
# self-test starts on a worker once the window is mapped and its book list
# drawn; a close that comes before it has ended ends the run without it, as
# a user's would. The program opens the input method only when its window
# first gets the focus, which no run here gives it; the bare window opens
# its own with the display, before its map.
# Prints each run, the median and the best of both, the ratios of the
# medians to the bare window's, and where the time of one traced start goes.
# Build first:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVNBOK_TESTS=OFF -DRAVNBOK_BENCH=ON
#   cmake --build build/release -j3
# Usage: bench/startup_time.sh [--returning] [runs]   (default 15)
#   RAVNBOK_RELEASE_BUILD names another build folder, RAVNBOK_PROGRAM another
#   program; RAVNBOK_BENCH_CPUS (a taskset list such as "6,7") keeps both
#   programs on those cores, away from other work, and
#   RAVNBOK_BENCH_SERVER_CPUS the virtual display's X server on its own: a
#   server left to wander between cores makes both programs' times jump
#   between two levels.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVNBOK_RELEASE_BUILD:-$root/build/release}"
program="${RAVNBOK_PROGRAM:-$build/ravnbok}"
tool="$build/bench/start_to_exit"
bare="$build/bench/bare_window"
returning=
if [ "${1:-}" = --returning ]; then
  returning=1
  shift
fi
runs="${1:-15}"
for built in "$tool" "$bare"; do
  [[ -x $built ]] || { echo "$(basename "$built") is not built in $build: build the benchmarks as this script's first lines say" >&2; exit 1; }
done

if [ -z "${RAVNBOK_BENCH_UNDER_XVFB:-}" ]; then
  server_pin=()
  if [ -n "${RAVNBOK_BENCH_SERVER_CPUS:-}" ]; then server_pin=(taskset -c "$RAVNBOK_BENCH_SERVER_CPUS"); fi
  RAVNBOK_BENCH_UNDER_XVFB=1 exec "${server_pin[@]}" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" \
    ${returning:+--returning} "$@"
fi

pin=()
dismiss=()
if [ -n "${RAVNBOK_BENCH_CPUS:-}" ]; then pin=(taskset -c "$RAVNBOK_BENCH_CPUS"); fi

# Prints the microseconds from exec to mapped and to exit, the status and the
# time of the exec.
time_one_start() {
  local home=$returning_home
  [ -n "$home" ] || home=$(mktemp -d)
  HOME="$home" "${pin[@]}" "$tool" --dismiss "Problem ved fjernsikkerhedskopiering" "${dismiss[@]}" "$program" "$@"
  [ -n "$returning_home" ] || rm -rf "$home"
}

time_bare_start() {
  "${pin[@]}" "$tool" "$bare"
}

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
best() { sort -n | head -1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

returning_home=
home_kind="a fresh home each run"
if [ -n "$returning" ]; then
  home_kind="one returning home"
  returning_home=$(mktemp -d)
  trap 'rm -rf "$returning_home"' EXIT
fi
# A first start of each warms the caches (and sets up the returning home).
time_one_start >/dev/null
time_bare_start >/dev/null

echo "load before: $(uptime | sed 's/.*load average: //')${pin[*]:+, pinned: ${pin[*]}}; $home_kind"
mapped=() ended=() bare_mapped=() bare_ended=()
for ((i = 1; i <= runs; ++i)); do
  read -r map_us exit_us status _ < <(time_one_start)
  if [ "$status" != 0 ] || [ "$map_us" -lt 0 ]; then
    echo "run $i: ravnbok ended with status $status before or after its window" >&2
    exit 1
  fi
  read -r bare_map_us bare_exit_us bare_status _ < <(time_bare_start)
  if [ "$bare_status" != 0 ] || [ "$bare_map_us" -lt 0 ]; then
    echo "run $i: the bare window ended with status $bare_status before or after its window" >&2
    exit 1
  fi
  mapped+=("$map_us") ended+=("$exit_us") bare_mapped+=("$bare_map_us") bare_ended+=("$bare_exit_us")
  printf 'run %2d: ravnbok %6s ms mapped, %6s ms ended; bare window %6s ms mapped, %6s ms ended\n' "$i" \
    "$(ms "$map_us")" "$(ms "$exit_us")" "$(ms "$bare_map_us")" "$(ms "$bare_exit_us")"
done
echo "load after: $(uptime | sed 's/.*load average: //')"
summary() {
  local what=$1 program_median bare_median
  shift
  local -n program_runs=$1 bare_runs=$2
  program_median=$(printf '%s\n' "${program_runs[@]}" | median)
  bare_median=$(printf '%s\n' "${bare_runs[@]}" | median)
  printf '%-27s ravnbok median %6s ms, best %6s ms; bare window median %6s ms, best %6s ms; ratio %s (%d runs)\n' \
    "$what" "$(ms "$program_median")" "$(ms "$(printf '%s\n' "${program_runs[@]}" | best)")" \
    "$(ms "$bare_median")" "$(ms "$(printf '%s\n' "${bare_runs[@]}" | best)")" \
    "$(ratio "$program_median" "$bare_median")" "$runs"
}
summary "exec to main window mapped:" mapped bare_mapped
summary "exec to process ended:" ended bare_ended

# One run with a trace log: the time between the steps it logs.
log=$(mktemp)
# "--log" is worth a summary of the options over the main window: closed too.
dismiss=(--dismiss Ravnbok)
read -r map_us exit_us status start < <(time_one_start --log "$log" --trace)
python3 - "$log" "$start" "$map_us" "$exit_us" <<'PY'
import datetime, re, sys
marks = [
    ("log file", "options read, log open"),
    ("user_agent_string is", "display open, user folder open"),
    ("display open, fonts measured", "fonts measured"),
    ("main menu textsize", "menu bar built"),
    ("show_book_select", "book list built"),
    # On a worker once the window is mapped and drawn; the window handles
    # no event before it ends, but a close does not wait for it.
    ("POST: all tests passed!", "self-test passed (its worker)"),
    ("closed before the self-test ended", "closed, self-test left running"),
]
epoch = datetime.datetime(1970, 1, 1)
times = {}
for line in open(sys.argv[1], encoding="utf-8"):
    m = re.match(r"\[(\S+)Z\]", line)
    if not m:
        continue
    t = (datetime.datetime.fromisoformat(m.group(1)) - epoch).total_seconds() * 1e6
    for text, name in marks:
        if text in line and name not in times:
            times[name] = t
start = int(sys.argv[2])
times["window mapped"] = start + int(sys.argv[3])
times["closed and ended"] = start + int(sys.argv[4])
previous = start
print("where the time of one traced start goes (the log's own steps, in the order logged):")
for _, name in sorted(((t, n) for n, t in times.items())):
    print(f"  {name:36s} {(times[name] - previous) / 1000:7.1f} ms")
    previous = times[name]
print(f"  {'total':36s} {int(sys.argv[4]) / 1000:7.1f} ms")
PY
rm -f "$log"
