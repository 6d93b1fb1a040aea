#!/usr/bin/env bash
# Installs the packages, builds, and runs the client's start-up on the demo data: splash, privacy,
# SDK, version check, the package check with the extraction of the built-in packages and a hot
# update from the local update server, launch, Lua, then frames of the demo game, with the local
# game server and the local runtime monitor (which receives the load recorder's samples) beside it. Extra arguments go to fishclient
# (for example --platform demo/platform/plain-scripts.json).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
mkdir -p "$root/build"
if ! bash "$root/scripts/build.sh" "$root/build" >"$root/build/demo-build.log" 2>&1; then
  cat "$root/build/demo-build.log"
  exit 1
fi
# Each run starts from an empty data folder, as an installation meets it: the first start extracts
# the built-in packages from the content folder. With FISH_KEEP_DATA=1 a run goes on with the data of
# the run before (a second start: nothing to update).
data=${FISH_DATA:-$root/build/demo-run}
if [ "${FISH_KEEP_DATA:-}" != 1 ] || [ ! -d "$data" ]; then
  rm -rf "$data"
  mkdir -p "$data"
fi
# The local game server, the development update server and the runtime monitor, each on a free port,
# for as long as the client runs; their addresses reach the client through the platform settings (a --platform given
# here replaces them). The update server has an update waiting: "MainRes" by a chain of two patches,
# "Fish" by its full archive.
net=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null || true; done; rm -rf "$net"' EXIT
"$root/build/tools/gameserver/fishgameserver" --keys "$root/demo/keys/keysettings.json" \
  --port-file "$net/port" >"$net/gameserver.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$net/port" ] && break; sleep 0.05; done
game_port=$(cat "$net/port")
printf '{"packages": {"MainRes": "1.0.0.2", "Fish": "1.0.0.1"}, "hallServers": [{"host": "127.0.0.1", "port": %s}]}\n' \
  "$game_port" >"$net/serve.json"
"$root/build/tools/fishserve/fishserve" --config "$net/serve.json" --packages "$root/build/demo/packages" \
  --port-file "$net/update-port" --ca-file "$net/ca.pem" >"$net/fishserve.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$net/update-port" ] && break; sleep 0.05; done
if [ ! -s "$net/update-port" ]; then
  cat "$net/fishserve.log"
  exit 1
fi
head -1 "$net/fishserve.log"
# The local runtime monitor that the load recorder streams its samples to; its log goes to
# build/demo-monitor.log (a line per message).
"$root/build/tools/monitor/fishmonitor" --port 0 --port-file "$net/monitor-port" \
  >"$root/build/demo-monitor.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$net/monitor-port" ] && break; sleep 0.05; done
if [ ! -s "$net/monitor-port" ]; then
  cat "$root/build/demo-monitor.log"
  exit 1
fi
head -1 "$root/build/demo-monitor.log"
printf '{"servers": {"hallServer": "127.0.0.1:%s", "versionHost": "127.0.0.1:%s", "caFile": "%s", "monitorDiscovery": "http://127.0.0.1:%s/deep-monitor/discovery"}}\n' \
  "$game_port" "$(cat "$net/update-port")" "$net/ca.pem" "$(cat "$net/monitor-port")" >"$net/platform.json"
# Real-time frames: the downloads and the unpacking take the time they take, not a number of frames.
# 1300 frames (about 22 s) let the video timeline wait out its two stalled preparations and finish.
# Every 300 frames the main camera's picture goes to frames/ of the data folder, before and after
# post-processing, and so does the frame after each look of the effect showcase begins.
"$root/build/app/fishclient" --data "$data" --content "$root/build/demo/content" \
  --platform "$net/platform.json" --frames "${FISH_FRAMES:-1300}" --capture 300 --capture-requested "$@"
