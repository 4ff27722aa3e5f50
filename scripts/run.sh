#!/usr/bin/env bash
# Installs what is missing, builds the default preset and starts Tervun with build/default/bin
# (the program, libtrvcore.so and whatever modules were built) as its working directory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

bin=build/default/bin
if [ ! -x "$bin/Tervun" ]; then
  echo "run.sh: $bin/Tervun was not built" >&2
  exit 1
fi
cd "$bin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No display: a virtual one, whose number is printed so that screenshots can be taken.
  n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
    n=$((n + 1))
  done
  auth="$PWD/xvfb.auth"
  echo "run.sh: no display; Tervun runs on a virtual one: DISPLAY=:$n XAUTHORITY=$auth" >&2
  exec xvfb-run -n "$n" -f "$auth" -s "-screen 0 1280x800x24" ./Tervun
fi
exec ./Tervun
