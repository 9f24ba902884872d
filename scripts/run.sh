#!/usr/bin/env bash
# Sets up, builds and starts the module's main screen in the stand-in host.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/setup.sh"
# Only what it runs: the host and the module it loads, and the database tool
# that sets up a server database for them.
BUILD_DIR="$BUILD_DIR" bash "$ROOT/scripts/build.sh" cambio_host cambio_module hostdb_tool
HOST="$BUILD_DIR/host/cambio_host"
if [ ! -x "$HOST" ]; then
  echo "The stand-in host is not built yet: nothing to start." >&2
  exit 1
fi
exec "$HOST" "$@"
