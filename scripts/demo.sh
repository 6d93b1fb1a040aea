#!/usr/bin/env bash
# Installs the packages, builds, and runs the client's start-up on the demo data: splash, privacy,
# SDK, version check, launch, Lua, then frames of the demo game, with the local game server running
# beside it. Extra arguments go to fishclient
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
# The local game server on a free port, for as long as the client runs; its address reaches the
# client through the platform settings (a --platform given here replaces them).
net=$(mktemp -d)
"$root/build/tools/gameserver/fishgameserver" --keys "$root/demo/keys/keysettings.json" \
  --port-file "$net/port" >"$net/gameserver.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; rm -rf "$net"' EXIT
for _ in $(seq 100); do [ -s "$net/port" ] && break; sleep 0.05; done
printf '{"servers": {"hallServer": "127.0.0.1:%s"}}\n' "$(cat "$net/port")" >"$net/platform.json"
"$root/build/app/fishclient" --data "$data" --content "$root/build/demo/content" \
  --platform "$net/platform.json" --frames "${FISH_FRAMES:-240}" --fixed-step 0.016666667 "$@"
