#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR): the whole tree, or only
# the targets named as arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
# MODULE_SERVER_TESTS=ON registers the database tests a second time, on a
# private PostgreSQL server that ctest starts and stops.
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Check}" \
  -DMODULE_SERVER_TESTS="${MODULE_SERVER_TESTS:-OFF}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target "$@"
else
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
