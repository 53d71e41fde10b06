#!/usr/bin/env bash
# Sets up the machine, builds the program in Release into build/release and starts it.
# An optional argument names a model file to open after start-up.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/release"
jobs="${QEL_JOBS:-$(nproc)}"

"$here/scripts/setup.sh"

echo "run: configuring $build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
echo "run: building with $jobs jobs"
cmake --build "$build" --target OrlixScanner --parallel "$jobs"

exec "$build/qtopengl/OrlixScanner" "$@"
