#!/usr/bin/env bash
# Runs each view benchmark of ravnbok_gui_bench alone, in a fresh process
# under a virtual display, so that its first showing ("first_ms") is the
# view's first in a fresh process, with none of the process's memory warm;
# prints it beside the median of the warm rounds over the repetitions and the
# grid cells each round drew.
# Build first:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVNBOK_TESTS=OFF -DRAVNBOK_BENCH=ON
#   cmake --build build/release -j3
# Usage: bench/view_benchmarks.sh [repetitions]   (default 9)
#   RAVNBOK_RELEASE_BUILD names another build folder; RAVNBOK_BENCH_CPUS (a
#   taskset list) keeps the benchmarks on those cores.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVNBOK_RELEASE_BUILD:-$root/build/release}"
gui="$build/bench/ravnbok_gui/ravnbok_gui_bench"
repetitions="${1:-9}"
[[ -x $gui ]] || { echo "ravnbok_gui_bench is not built in $build: build the benchmarks as this script's first lines say" >&2; exit 1; }

if [ -z "${RAVNBOK_BENCH_UNDER_XVFB:-}" ]; then
  RAVNBOK_BENCH_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

pin=()
if [ -n "${RAVNBOK_BENCH_CPUS:-}" ]; then pin=(taskset -c "$RAVNBOK_BENCH_CPUS"); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

views=(JournalViewOpens JournalViewResorts BalanceViewOpens ShowAccountWith30000Entries OpenADaybookOf2000Lines
  BM_invoices_view_opens BM_customers_view_opens)
printf '%-30s %12s %12s %10s\n' benchmark "first (ms)" "median (ms)" cells
for name in "${views[@]}"; do
  "${pin[@]}" "$gui" --benchmark_filter="^$name(/.*)?\$" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_format=json > "$work/$name.json" 2> "$work/$name.err" || {
    echo "$name failed:" >&2
    cat "$work/$name.err" >&2
    exit 1
  }
  python3 - "$work/$name.json" "$name" <<'EOF'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = next(r for r in runs if r.get("aggregate_name") == "median")
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[median["time_unit"]]
first = median.get("first_ms")
print("%-30s %12s %12.2f %10.0f" % (sys.argv[2], "-" if first is None else "%.2f" % first,
                                    median["real_time"] * scale, median.get("cells", 0)))
EOF
done
