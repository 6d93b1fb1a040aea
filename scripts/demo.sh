#!/usr/bin/env bash
# Installs the packages, builds, and runs the client's start-up on the demo data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build"
data=${FISH_DATA:-$root/build/demo-data}
mkdir -p "$data"
exec "$root/build/app/fishclient" --data "$data" --content "$root/build/demo/content" \
  --frames "${FISH_FRAMES:-120}" --fixed-step 0.016666667 "$@"
