#!/bin/sh
# Every screen of the game, at a 2:3 and a 9:16 window, from the scripts beside this file.
#   tools/screenshots/capture.sh [OUT_DIR] [--headless]
# Without --headless the game runs in its real window (inside xvfb-run when there is no display),
# so the pictures come from the window's GPU renderer; with it, from the offscreen renderer.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-"$root/build/screenshots"}
mode=${2:-}
program=${NUMORA_PROGRAM:-"$root/build/src/app/numora"}
[ -x "$program" ] || { echo "build the game first (make build)" >&2; exit 1; }

run() {
  if [ "$mode" = "--headless" ]; then
    "$program" --headless "$@"
  elif [ -n "${DISPLAY:-}" ]; then
    SDL_AUDIODRIVER=dummy "$program" "$@"
  else
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1280x24" "$program" "$@"
  fi
}

for size in 480x720 405x720; do
  for script in tour game-over victory; do
    dir="$out/$size"
    mkdir -p "$dir"
    rm -rf "$dir/data-$script"
    (cd "$dir" && run --window "$size" --seed 11 --data-dir "$dir/data-$script/" --script "$here/$script.txt")
    rm -rf "$dir/data-$script"
  done
done
echo "pictures in $out"
