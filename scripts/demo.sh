#!/usr/bin/env bash
# One command from a fresh clone: installs what is missing, builds the launcher, lays out a sample
# distribution (launcher.exe, a sample SETUP.EXE and Patch\) and runs the launcher under Wine, then
# shows what the installer put into the installation, what the launcher replaced, its exit code and
# what it wrote to its log. Then a deployment tool runs the sample unattended, without its
# SETUP.EXE, and the demo shows the exit code, what it means and the lines added to the log.
# The set-up's and the build's full output go to logs (scripts/log.sh says where).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${BUILD_DIR:-$root/build}"

source "$root/scripts/arch.sh"
source "$root/scripts/log.sh"
logs=$(launcher_log_dir "$build")
echo "demo: logs in $logs"

bash "$root/scripts/setup.sh" --log "$logs/setup.log"
arch=$(launcher_test_arch)
[ "$arch" = x86_64 ] && echo "demo: this machine runs no 32-bit programs: the demo runs the 64-bit build under Wine"
: >"$logs/demo-build.log"
settings=$(release_settings_in "$build")
[ -z "$settings" ] || echo "demo: $build was configured for a release ($settings): configuring it for the tests"
run_logged "$logs/demo-build.log" "demo: configuring $build ($arch)" configure_launcher_build "$root" "$build" "$arch"
run_logged "$logs/demo-build.log" "demo: building the launcher and the sample installer, preparing Wine (log: $logs/demo-build.log)" \
  cmake --build "$build" -j"$(nproc)" --target launcher fakesetup clearentry deploytool wine_prefix

run="$build/wine-run"
prefix="$build/wineprefix"
dist="$build/sample/Corvane Dist"
install_win='C:\Program Files\Corvane Sample\'
install="$prefix/drive_c/Program Files/Corvane Sample"
# The launcher's log, C:\windows\Logs\Software\CorvaneLauncher.log (Wine keeps "Logs" as "logs").
launcher_log="$prefix/drive_c/windows/logs/Software/CorvaneLauncher.log"

# The uninstall entry in every place the launcher looks (both views of HKEY_LOCAL_MACHINE and
# HKEY_CURRENT_USER), removed as the tests remove it: none left from earlier runs, none left after.
clear_entry() { "$run" "$build/bin/clearentry.exe" >/dev/null 2>&1 || echo "demo: could not remove the sample's uninstall entry" >&2; }
trap clear_entry EXIT

# A fresh sample: no earlier installation, no earlier uninstall entry.
rm -rf "$build/sample" "$install"
clear_entry

mkdir -p "$dist/payload/bin" "$dist/payload/UDF" "$dist/payload/Docs" "$dist/Patch/bin" "$dist/Patch/UDF"
cp "$build/bin/launcher.exe" "$dist/launcher.exe"
cp "$build/bin/fakesetup.exe" "$dist/SETUP.EXE"
printf '[Setup]\r\nInstallDir=%s\r\nPayload=payload\r\nUninstallString="%suninst.exe" /x\r\nSleepMs=500\r\n' \
  "$install_win" "$install_win" >"$dist/SETUP.INI"
# What the installer installs: the faulty release.
printf 'Corvadmin 2.0 (faulty build)\n' >"$dist/payload/bin/Corvadmin.exe"
printf 'uninstaller\n' >"$dist/payload/uninst.exe"
printf 'readme 2.0\n' >"$dist/payload/Docs/readme.txt"
for f in Forms Reports Labels; do printf '%s 2.0 (faulty)\n' "$f" >"$dist/payload/UDF/$f.udf"; done
printf 'Custom 2.0\n' >"$dist/payload/UDF/Custom.udf"
# What the patch corrects.
printf 'Corvadmin 2.0.1 (corrected build)\n' >"$dist/Patch/bin/Corvadmin.exe"
for f in Forms Reports Labels; do printf '%s 2.0.1 (corrected)\n' "$f" >"$dist/Patch/UDF/$f.udf"; done

echo "Sample distribution: $dist"
(cd "$dist" && find . -type f | sort | sed 's/^\./    /')
echo "SETUP.EXE is the project's test installer: it reads SETUP.INI beside it (where to install, what"
echo "uninstall entry to write) and copies payload\ (the faulty release 2.0) into the installation."
echo
echo "Running launcher.exe under Wine (the sample SETUP.EXE installs to $install_win) ..."
log_before=$( [ -f "$launcher_log" ] && stat -c %s "$launcher_log" || echo 0)
set +e
"$run" "$dist/launcher.exe"
code=$?
set -e
echo "launcher.exe ended with exit code $code"
echo
if [ -f "$launcher_log" ]; then
  echo "What it wrote to its log (C:\\windows\\Logs\\Software\\CorvaneLauncher.log):"
  tail -c +"$((log_before + 1))" "$launcher_log" | tr -d '\r' | sed 's/^/    /'
  echo
fi

sum() { [ -f "$1" ] && sha256sum "$1" | cut -c1-16 || echo "(missing)         "; }
if [ ! -d "$install" ]; then
  echo "The installer did not create $install_win"
  exit 1
fi
echo "Installation $install_win after the run. Digests: the first 16 hexadecimal digits of each"
echo "file's SHA-256, as installed (from payload\), as in Patch\ and as the installed file is now."
printf '    %-24s %-20s %-18s %-18s %s\n' file 'installed (payload\)' 'patch (Patch\)' now result
(cd "$install" && find . -type f | sort) | while read -r rel; do
  rel=${rel#./}
  installed=$(sum "$dist/payload/$rel")
  patch=$(sum "$dist/Patch/$rel")
  now=$(sum "$install/$rel")
  if [ "$now" = "$patch" ]; then result="replaced by the patch"
  elif [ "$now" = "$installed" ]; then result="as installed"
  else result="changed"; fi
  printf '    %-24s %-20s %-18s %-18s %s\n' "$rel" "$installed" "$patch" "$now" "$result"
done
[ "$code" -eq 0 ] || exit "$code"

# What the README's exit-code table says a code means, without its Markdown.
code_meaning() {
  sed -n "s/^| $1 | \(.*\) |\$/\1/p" "$root/README.md" | sed 's/`//g; s/\[\([^]]*\)\]([^)]*)/\1/g'
}

echo
echo "The sample as a deployment tool runs it: the system account starts launcher.exe /S in a window"
echo "station nobody sees. SETUP.EXE is removed first, as from a medium copied without it."
rm "$dist/SETUP.EXE"
dist_win="Z:$(printf '%s' "$dist" | tr / '\\')"
echo "Running deploytool.exe \"$dist_win\\launcher.exe\" /S under Wine ..."
log_before=$( [ -f "$launcher_log" ] && stat -c %s "$launcher_log" || echo 0)
output=$("$run" "$build/bin/deploytool.exe" "$dist_win\\launcher.exe" /S) || true
printf '%s\n' "$output" | sed 's/^/    /'
unattended=$(printf '%s\n' "$output" | sed -n 's/^deploytool: exit code \([0-9]*\) .*/\1/p')
echo "What the run added to the log:"
if [ -f "$launcher_log" ]; then
  tail -c +"$((log_before + 1))" "$launcher_log" | tr -d '\r' | sed 's/^/    /'
fi
echo "The log is C:\\windows\\Logs\\Software\\CorvaneLauncher.log in the demo's Wine prefix; on the Linux"
echo "side (Wine keeps Logs as logs): $launcher_log"
echo
echo "launcher.exe ended with exit code ${unattended:-(none)} for the deployment tool: $(code_meaning "${unattended:-x}")"
if [ "$unattended" != 1 ]; then
  echo "demo: a medium without SETUP.EXE should have ended with exit code 1" >&2
  exit 1
fi
