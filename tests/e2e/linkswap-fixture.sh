#!/usr/bin/env bash
# A distribution folder that is a link, pointed at another folder while the launcher checks its
# SETUP.EXE, for the test that runs the launcher through it (LinkSwapTest.cpp), in the prefix that
# <wine-run> names:
#   linkswap-fixture.sh up <wine-run> <vouched folder> <launcher> <installer>
#       C:\corvane-swap\Checked\  the vouched distribution (SETUP.EXE copied sparse), with the
#                                 launcher built with its manifest as launcher.exe
#       C:\corvane-swap\Other\    the same Patch\ beside another SETUP.EXE (<installer>)
#       C:\corvane-swap\Dist      a Unix symlink to Checked (Wine cannot make one itself, nor rename
#                                 one: MoveFileEx renames the folder it points to)
#     and a watcher in the background: once the test has made C:\corvane-swap\armed, it waits until
#     a process holds Checked\SETUP.EXE open, points Dist at Other at once, and writes to
#     C:\corvane-swap\swapped.txt "during the check" when the launcher had not logged the end of
#     that check by then, else "after the check".
#   linkswap-fixture.sh down <wine-run>   the watcher ended (by its process id) and all of it removed
set -eu
step=$1
run=$2
prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$run")
root="$prefix/drive_c/corvane-swap"
pidfile="$prefix/corvane-swap-watcher.pid"
self=$(realpath "$0")

stop_watcher() {
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "linkswap-fixture.sh watch"; then
      kill "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
  fi
}

# The test may wait for other tests' lock for a long time before it arms the watcher; once armed,
# the launcher opens SETUP.EXE within seconds.
watch() {
  local checked deadline
  checked=$(realpath "$root/Checked/SETUP.EXE")
  deadline=$((SECONDS + 3600))
  while [ ! -e "$root/armed" ]; do
    [ "$SECONDS" -lt "$deadline" ] || exit 0
    sleep 0.2
  done
  deadline=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$deadline" ]; do
    # The hold shows as an open descriptor of the file, in the launcher or in the Wine server.
    if find /proc/[0-9]*/fd -maxdepth 1 -lname "$checked" -print -quit 2>/dev/null | grep -q .; then
      ln -sfn Other "$root/Dist.new"
      mv -T "$root/Dist.new" "$root/Dist"
      if cat "$prefix"/drive_c/windows/[Ll]ogs/[Ss]oftware/CorvaneLauncher.log 2>/dev/null |
        grep -q "as the launcher vouches for it"; then
        echo "after the check" >"$root/swapped.txt"
      else
        echo "during the check" >"$root/swapped.txt"
      fi
      exit 0
    fi
  done
  echo "SETUP.EXE was never held open" >"$root/swapped.txt"
}

case "$step" in
up)
  vouched=$3
  launcher=$4
  installer=$5
  "$run" # makes the prefix on first use
  stop_watcher
  rm -rf "$root"
  mkdir -p "$root/Checked" "$root/Other"
  cp -r --sparse=always "$vouched/." "$root/Checked/"
  cp "$launcher" "$root/Checked/launcher.exe"
  cp -r "$vouched/Patch" "$root/Other/Patch"
  cp "$installer" "$root/Other/SETUP.EXE"
  ln -s Checked "$root/Dist"
  setsid "$self" watch "$run" </dev/null >/dev/null 2>&1 &
  echo $! >"$pidfile"
  ;;
watch)
  watch
  ;;
down)
  stop_watcher
  rm -rf "$root"
  ;;
*)
  echo "linkswap-fixture.sh: unknown step '$step'" >&2
  exit 2
  ;;
esac
