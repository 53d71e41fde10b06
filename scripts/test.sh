#!/usr/bin/env bash
# Sets up the machine, checks the code style, builds the engine and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test under one Xvfb server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${QEL_TEST_BUILD_DIR:-$here/build/test}"
jobs="${QEL_JOBS:-$(nproc)}"

"$here/scripts/setup.sh"
"$here/scripts/format.sh" --check

echo "test: configuring $build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
echo "test: building with $jobs jobs"
cmake --build "$build" --parallel "$jobs"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QEL_TESTDATA_DIR="$here/.testdata"
echo "test: running ctest under Xvfb"
xvfb-run -a -s "-screen 0 1920x1080x24 -screen 1 1280x800x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
