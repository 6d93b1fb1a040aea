#!/usr/bin/env bash
# Installs the packages, builds, and runs every test twice: in the normal build and in the
# AddressSanitizer + UndefinedBehaviorSanitizer build; the game connection's tests run a third time
# under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)

bash "$root/scripts/build.sh" "$root/build"
# A failed test's output is printed again at the end, where a short log tail shows it.
run_tests() {
  local dir=$1 timeout=$2 log=$1/Testing/Temporary
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout "$timeout" && return 0
  cut -d: -f2- "$log/LastTestsFailed.log" | while read -r name; do
    awk -v n="$name" '$0 ~ "Testing: " n "$" {on=1} on {print} on && index($0, "\"" n "\" end time") {exit}' \
      "$log/LastTest.log" >"$log/failed-output.txt"
    grep -A4 "Failure$" "$log/failed-output.txt" | head -n 60 || true
    tail -n 80 "$log/failed-output.txt"
  done
  return 1
}

run_tests "$root/build" 300

bash "$root/scripts/build.sh" "$root/build-asan" -DFISH_SANITIZE=ON -DFISH_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests "$root/build-asan" 600

# The connection's threads under ThreadSanitizer: only its test executable is built and run.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DFISH_TSAN=ON -DFISH_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-tsan" --parallel "$jobs" --target fish_net_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$root/build-tsan/tests/net/fish_net_tests"
