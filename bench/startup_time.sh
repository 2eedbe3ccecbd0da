#!/usr/bin/env bash
# Times whole starts of the Release program under a virtual display beside
# the floor of a bare FLTK window (bench/tools/bare_window.cpp: linked the
# same way, opening its display as the program does with the input method
# left for the first focus or key, one Fl_Input holding the focus), the two
# started in turn: from exec to the main window (the book selection) mapped,
# from exec to the first typed key echoed on screen, and from exec to the
# process ended. The moment each window is mapped it is given the focus and
# a key is typed through the X server's test extension, as a window manager
# and a keyboard would: "a" in the program, whose book list holds
# "Benchmark" (selected) and "Aarhus Tømrer", so that the type-ahead moves
# the selection; "b" in the bare window's input. The key is echoed when the
# pixels it changes show what they showed once the window had been still
# before and after the key (learned by one start of each before the runs).
# Then the window is closed through its close box (and any message box
# titled "Problem ved fjernsikkerhedskopiering" that the closing shows is
# closed as well).
# Each run's home folder is a fresh copy of one made before the runs (by a
# first start and the two books written with bench/tools/open_book), or,
# with --returning, that very home from run to run. With --first-start each
# run has an empty home instead, as a new user's first start, and no key is
# typed (the book list is empty).
# Prints each run, the median and the best of both, the ratios of the
# medians to the bare window's, and where the time of one traced start goes.
# Build first:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVNBOK_TESTS=OFF -DRAVNBOK_BENCH=ON
#   cmake --build build/release -j3
# Usage: bench/startup_time.sh [--returning|--first-start] [runs]   (default 15)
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
book_maker="$build/bench/open_book"
home_mode=fresh
mode_option=()
case "${1:-}" in
  --returning) home_mode=returning; mode_option=("$1"); shift ;;
  --first-start) home_mode=first; mode_option=("$1"); shift ;;
esac
runs="${1:-15}"
for built in "$tool" "$bare" "$book_maker"; do
  [[ -x $built ]] || { echo "$(basename "$built") is not built in $build: build the benchmarks as this script's first lines say" >&2; exit 1; }
done

if [ -z "${RAVNBOK_BENCH_UNDER_XVFB:-}" ]; then
  server_pin=()
  if [ -n "${RAVNBOK_BENCH_SERVER_CPUS:-}" ]; then server_pin=(taskset -c "$RAVNBOK_BENCH_SERVER_CPUS"); fi
  RAVNBOK_BENCH_UNDER_XVFB=1 exec "${server_pin[@]}" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" \
    "${mode_option[@]}" "$@"
fi

pin=()
dismiss=()
if [ -n "${RAVNBOK_BENCH_CPUS:-}" ]; then pin=(taskset -c "$RAVNBOK_BENCH_CPUS"); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
template="$work/home"
program_key=() bare_key=()
if [ "$home_mode" != first ]; then
  mkdir "$template"
  HOME="$template" "$tool" "$program" >/dev/null
  "$book_maker" make "$template/.ravnbok" 0 1000 "Aarhus Tømrer" >/dev/null
  "$book_maker" make "$template/.ravnbok" 0 1000 Benchmark >/dev/null
  program_key=(--key a --echo "$work/program_echo")
  bare_key=(--key b --echo "$work/bare_echo")
fi

# Prints the microseconds from exec to mapped, to the key echoed (-1 without
# a key) and to exit, the status and the time of the exec.
time_one_start() {
  local home
  case $home_mode in
    returning) home=$template ;;
    fresh) home="$work/run"; rm -rf "$home"; cp -a "$template" "$home" ;;
    first) home="$work/run"; rm -rf "$home"; mkdir "$home" ;;
  esac
  HOME="$home" "${pin[@]}" "$tool" --dismiss "Problem ved fjernsikkerhedskopiering" "${dismiss[@]}" "$@"
}

time_bare_start() {
  "${pin[@]}" "$tool" "$@"
}

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
best() { sort -n | head -1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# A first start of each learns its echo and warms the caches.
if [ "$home_mode" != first ]; then
  time_one_start --key a --learn "$work/program_echo" "$program" >/dev/null
  time_bare_start --key b --learn "$work/bare_echo" "$bare" >/dev/null
else
  time_one_start "$program" >/dev/null
  time_bare_start "$bare" >/dev/null
fi

case $home_mode in
  returning) home_kind="one returning home with two books" ;;
  fresh) home_kind="a fresh copy of a home with two books each run" ;;
  first) home_kind="an empty home each run, no key typed" ;;
esac
echo "load before: $(uptime | sed 's/.*load average: //')${pin[*]:+, pinned: ${pin[*]}}; $home_kind"
mapped=() echoed=() ended=() bare_mapped=() bare_echoed=() bare_ended=()
mapped_cpu=() echoed_cpu=() bare_mapped_cpu=() bare_echoed_cpu=()
for ((i = 1; i <= runs; ++i)); do
  read -r map_us echo_us exit_us status _ map_cpu_us echo_cpu_us < <(time_one_start "${program_key[@]}" "$program")
  if [ "$status" != 0 ] || [ "$map_us" -lt 0 ]; then
    echo "run $i: ravnbok ended with status $status before or after its window" >&2
    exit 1
  fi
  read -r bare_map_us bare_echo_us bare_exit_us bare_status _ bare_map_cpu_us bare_echo_cpu_us < <(time_bare_start "${bare_key[@]}" "$bare")
  if [ "$bare_status" != 0 ] || [ "$bare_map_us" -lt 0 ]; then
    echo "run $i: the bare window ended with status $bare_status before or after its window" >&2
    exit 1
  fi
  mapped+=("$map_us") echoed+=("$echo_us") ended+=("$exit_us")
  bare_mapped+=("$bare_map_us") bare_echoed+=("$bare_echo_us") bare_ended+=("$bare_exit_us")
  mapped_cpu+=("$map_cpu_us") echoed_cpu+=("$echo_cpu_us")
  bare_mapped_cpu+=("$bare_map_cpu_us") bare_echoed_cpu+=("$bare_echo_cpu_us")
  printf 'run %2d: ravnbok %6s ms mapped, %6s ms echoed, %6s ms ended; bare window %6s ms mapped, %6s ms echoed, %6s ms ended\n' \
    "$i" "$(ms "$map_us")" "$(ms "$echo_us")" "$(ms "$exit_us")" \
    "$(ms "$bare_map_us")" "$(ms "$bare_echo_us")" "$(ms "$bare_exit_us")"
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
[ "$home_mode" = first ] || summary "exec to first key echoed:" echoed bare_echoed
summary "exec to process ended:" ended bare_ended
# The processor time of all the process's threads by then: steadier than
# the wall time on a busy machine.
summary "CPU time to mapped:" mapped_cpu bare_mapped_cpu
[ "$home_mode" = first ] || summary "CPU time to key echoed:" echoed_cpu bare_echoed_cpu

# One run with a trace log: the time between the steps it logs.
log=$(mktemp)
# "--log" is worth a summary of the options over the main window: closed too.
dismiss=(--dismiss Ravnbok)
read -r map_us _ exit_us status start _ < <(time_one_start "$program" --log "$log" --trace)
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
