#!/usr/bin/env bash
# Time from exec to the main window mapped, the start-up self-test included:
# the Release program under a virtual display, each run with a fresh home
# folder. Prints each run, the median, and where the time of one logged run
# goes. Build first:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVNBOK_TESTS=OFF
#   cmake --build build/release -j3
# Usage: bench/startup_time.sh [runs]   (RAVNBOK_PROGRAM names another program)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${RAVNBOK_PROGRAM:-$root/build/release/ravnbok}"
runs="${1:-10}"

if [ -z "${RAVNBOK_BENCH_UNDER_XVFB:-}" ]; then
  RAVNBOK_BENCH_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

now_us() { echo $(($(date +%s%N) / 1000)); }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

# Starts the program, prints the microsecond clock at exec and when its
# window is mapped, then ends the run with "Luk" so that it leaves no stale
# temporary folder for the next start to clear. xdotool's --sync polls every
# half second, too coarse to time a start by: the window is looked for every
# few milliseconds instead.
time_one_start() {
  local home="$1"
  shift
  local start end pid window
  start=$(now_us)
  TMPDIR="$tmpdir" HOME="$home" "$program" "$@" >/dev/null 2>&1 &
  pid=$!
  until window=$(xdotool search --onlyvisible --class ravnbok 2>/dev/null); do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "ravnbok ended before its window was shown" >&2
      exit 1
    fi
    sleep 0.002
  done
  end=$(now_us)
  xdotool windowfocus --sync "$window" key --delay 100 alt+f l 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$start $end"
}

# Runs with the system's temporary folder in $1, and their median.
measure() {
  tmpdir="$1"
  local label="$2" times=() start end home
  for ((i = 1; i <= runs; ++i)); do
    home=$(mktemp -d)
    read -r start end < <(time_one_start "$home")
    rm -rf "$home"
    times+=("$((end - start))")
    printf '%s run %2d: %6s ms\n' "$label" "$i" "$(ms $((end - start)))"
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$label median: $(ms "$median") ms from exec to the main window mapped ($runs runs)"
}

# A first start, waited for as xdotool's --sync does, warms the caches.
home=$(mktemp -d)
HOME="$home" "$program" >/dev/null 2>&1 &
pid=$!
window=$(xdotool search --sync --onlyvisible --class ravnbok)
xdotool windowfocus --sync "$window" key --delay 100 alt+f l 2>/dev/null || true
# A message box (remote backup not set up) can stand in the way of "Luk".
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
rm -rf "$home"

tmpdir=/tmp
measure /tmp "temporary folder on disk:"
# The self-test writes its throwaway books, with an fsync per file, in the
# process's temporary folder; on a RAM file system those cost nothing.
if [ -d /dev/shm ]; then measure /dev/shm "temporary folder in RAM: "; fi
tmpdir=/tmp

# One run with a trace log: the time between the steps it logs.
home=$(mktemp -d)
read -r start end < <(time_one_start "$home" --log "$home/log" --trace)
python3 - "$home/log" "$start" "$end" <<'PY'
import datetime, re, sys
marks = [
    ("log file", "options read, log open"),
    ("Ravnbok version", "display and fonts measured"),
    ("POST: all tests passed!", "installation found, self-test done"),
    ("user_agent_string is", "user folder open"),
    ("main menu textsize", "menu bar built"),
    ("show_book_select", "standard charts checked"),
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
previous = int(sys.argv[2])
print("where the time of one traced start goes:")
for _, name in marks:
    if name in times:
        print(f"  {name:36s} {(times[name] - previous) / 1000:7.1f} ms")
        previous = times[name]
print(f"  {'window mapped':36s} {(int(sys.argv[3]) - previous) / 1000:7.1f} ms")
print(f"  {'total':36s} {(int(sys.argv[3]) - int(sys.argv[2])) / 1000:7.1f} ms")
PY
rm -rf "$home"
