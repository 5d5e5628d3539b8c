#!/bin/sh
# A script played in the window goes on across a relaunch and meets its checks, as it does
# headless: the run must reach the script's quit step (a stalled script runs out of seconds).
# usage: window_relaunch.sh HUSHWING SCRIPT DATA_DIR
set -u
rm -rf "$3"
out=$(LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 640x640x24' \
  "$1" --window 270x480 --virtual-clock --seconds 60 --data-dir "$3" --script "$2" 2>&1)
status=$?
if [ $status -ne 0 ]; then
  echo "$out" | tail -5
  echo "window_relaunch: the run failed with status $status"
  exit 1
fi
if ! echo "$out" | grep -q '^script: quit at'; then
  echo "$out" | tail -5
  echo "window_relaunch: the script never reached its quit step"
  exit 1
fi
