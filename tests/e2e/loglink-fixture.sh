#!/usr/bin/env bash
# The log folder of a prefix of its own made a link, for the test that runs the launcher there:
#   loglink-fixture.sh up   <wine-run>   C:\windows\Logs\Software, a Unix symlink to
#                                        C:\corvane-log-target (an empty folder)
#   loglink-fixture.sh down <wine-run>   the link and its target removed
# Wine keeps C:\windows\Logs as "logs" on the Unix side.
set -eu
step=$1
run=$2
prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$run")
"$run" # makes the prefix on first use
logs="$prefix/drive_c/windows/logs"
target="$prefix/drive_c/corvane-log-target"

case "$step" in
up)
  rm -rf "$logs/Software" "$logs/software" "$target"
  mkdir -p "$logs" "$target"
  ln -s ../../corvane-log-target "$logs/Software"
  ;;
down)
  rm -rf "$logs/Software" "$target"
  ;;
*)
  echo "loglink-fixture.sh: unknown step '$step'" >&2
  exit 2
  ;;
esac
