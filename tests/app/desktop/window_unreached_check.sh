#!/bin/sh
# A script played in the window whose run ends before its checks (here after 200 frames) fails,
# as it does headless: exit 1, naming the first check it never reached.
# usage: window_unreached_check.sh HUSHWING SCRIPT DATA_DIR
set -u
rm -rf "$3"
out=$(LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 640x640x24' \
  "$1" --window 270x480 --virtual-clock --frames 200 --data-dir "$3" --script "$2" 2>&1)
status=$?
if [ $status -ne 1 ] || ! echo "$out" | grep -q 'script line 6: the run ended before this check'; then
  echo "$out" | tail -5
  echo "window_unreached_check: status $status; the unreached check was not reported as a failure"
  exit 1
fi
