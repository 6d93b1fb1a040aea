#!/usr/bin/env bash
# Installs the packages, builds, and runs the client's start-up on the demo data: splash, privacy,
# SDK, version check, launch, Lua, then frames of the demo game. Extra arguments go to fishclient
# (for example --platform demo/platform/plain-scripts.json).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
mkdir -p "$root/build"
if ! bash "$root/scripts/build.sh" "$root/build" >"$root/build/demo-build.log" 2>&1; then
  cat "$root/build/demo-build.log"
  exit 1
fi
# Each run starts from the installed demo data, so earlier runs leave nothing behind.
data=${FISH_DATA:-$root/build/demo-run}
rm -rf "$data"
cp -r "$root/build/demo/data" "$data"
exec "$root/build/app/fishclient" --data "$data" --content "$root/build/demo/content" \
  --frames "${FISH_FRAMES:-240}" --fixed-step 0.016666667 "$@"
