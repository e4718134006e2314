#!/usr/bin/env bash
# The README's release, signing and vouching commands, run as a vendor runs them, from one folder
# (WORK) whose build-release is reused by every step; the README's `-S .` names the sources, and
# its placeholders (the vendor's certificate, password file and distribution folder) name a
# throw-away certificate and a test distribution. Each step checks what the vendor gets.
#   release-steps.sh unsigned SOURCE WORK    "Making a release" in a build folder as a fresh
#                                            configure finds it
#   release-steps.sh signed   SOURCE WORK    "Signing": the trial certificate, the signed release,
#                                            the README's verify command, the vendor's commands and
#                                            "Making a release" with signing configured; an install
#                                            without the signed copy of the launcher built last is
#                                            refused
#   release-steps.sh vouching SOURCE WORK BIN
#                                            "Vouching for the distribution": the medium laid out
#                                            from a test distribution (SETUP.EXE is BIN's test
#                                            installer); a folder that changed since the build, and
#                                            files left in the medium's folder, are refused
#   release-steps.sh medium   SOURCE WORK BIN WINE-RUN ARCH
#                                            the medium's launcher, run by BIN's deployment tool in
#                                            WINE-RUN's prefix, patches the test installation
# Exit status 77: the step cannot run on this machine (CTest reports it skipped, with the reason).
set -euo pipefail
step=$1
source_dir=$2
work=$3
bin=${4:-}
build=$work/build-release
release=$build/release
dist=$work/corvane-2.0.1
trial=$work/trial-sign

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

skip() {
  echo "skipped: $*"
  exit 77
}

# The ```sh blocks of the README section "### <section>", the n-th of them (from 1).
readme_block() {
  local section=$1 n=$2 block
  block=$(awk -v heading="### $section" -v wanted="$n" '
    $0 == heading { inside = 1; next }
    inside && /^#{1,3} / { inside = 0 }
    inside && /^```sh$/ { count++; if (count == wanted) { copying = 1; next } }
    copying && /^```$/ { exit }
    copying { print }' "$source_dir/README.md")
  [ -n "$block" ] || fail "README.md has no command block $n in the section \"$section\""
  printf '%s\n' "$block"
}

# Runs a README block from WORK as written, but for the sources and the placeholders.
run_readme_block() {
  local section=$1 n=$2 block
  block=$(readme_block "$section" "$n" |
    sed -e "s| -S \. | -S $source_dir |" \
        -e "s|/secure/vendor-codesign\.p12|$trial/codesign.p12|" \
        -e "s|/secure/vendor-codesign\.pass|$trial/codesign.pass|" \
        -e "s|/srv/release/corvane-2\.0\.1|$dist|" \
        -e "s|-DLAUNCHER_SIGN_TIMESTAMP_URL=[^ ]*||")
  echo "---- README, $section, block $n:"
  printf '%s\n' "$block"
  echo "----"
  (cd "$work" && bash -euo pipefail -c "$block") || fail "the README's $section block $n failed"
}

# Runs a command that must fail, and whose output must say `expected`; CMake wraps its messages,
# so blanks and line ends count as one blank.
one_line() { tr -s ' \n' '  '; }
expect_refused() {
  local expected=$1 output
  shift
  if output=$("$@" 2>&1); then
    printf '%s\n' "$output"
    fail "$* was not refused"
  fi
  printf '%s\n' "$output" | one_line | grep -qF -- "$(printf '%s' "$expected" | one_line)" ||
    { printf '%s\n' "$output"; fail "$* was refused without saying \"$expected\""; }
  echo "refused as expected: $expected"
}

files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
tree_state() { (cd "$1" && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }

# The release folder holds exactly these files, and SHA256SUMS lists every other one rightly.
expect_release() {
  local expected actual
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  actual=$(files_under "$release")
  [ "$actual" = "$expected" ] || fail "$release holds
$actual
instead of
$expected"
  (cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails in $release"
  [ "$(wc -l <"$release/SHA256SUMS")" -eq $(($# - 1)) ] || fail "SHA256SUMS does not list every other file"
}

# The archive CPack made holds the same files as the release folder, byte for byte.
expect_archive_matches_release() {
  local archives unpacked=$work/unpacked
  archives=("$build"/CorvaneLauncher-*-win32.zip)
  [ -f "${archives[0]}" ] || fail "cpack made no CorvaneLauncher-<version>-win32.zip"
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "${archives[0]}")
  diff -r "$release" "$unpacked" || fail "${archives[0]} does not hold the release's files"
}

expect_same() { cmp -s "$1" "$2" || fail "$2 is not $1"; }

need_signing_tools() {
  command -v openssl >/dev/null && command -v osslsigncode >/dev/null ||
    skip "openssl or osslsigncode is missing (bash scripts/setup.sh installs them)"
}

# A file with these bytes, left as it is when it has them already, so that the build reused from
# an earlier run does not see a change.
put() {
  local path=$1 temporary
  mkdir -p "$(dirname "$path")"
  temporary=$(mktemp)
  cat >"$temporary"
  if cmp -s "$temporary" "$path"; then
    rm -f "$temporary"
  else
    mv "$temporary" "$path"
  fi
}

# The test distribution: the test installer, the files it reads beside it (SETUP.INI and the
# faulty release in payload\) and the patch.
lay_out_distribution() {
  put "$dist/SETUP.EXE" <"$bin/fakesetup.exe"
  printf '[Setup]\r\nInstallDir=C:\\Corvane Medium\\\r\nPayload=payload\r\nUninstallString="C:\\Corvane Medium\\uninst.exe" /x\r\n' |
    put "$dist/SETUP.INI"
  printf 'uninstaller\n' | put "$dist/payload/uninst.exe"
  printf 'Corvadmin 2.0 (faulty)\n' | put "$dist/payload/bin/Corvadmin.exe"
  printf 'Forms 2.0 (faulty)\n' | put "$dist/payload/UDF/Forms.udf"
  printf 'Corvadmin 2.0.1 (corrected)\n' | put "$dist/Patch/bin/Corvadmin.exe"
  printf 'Forms 2.0.1 (corrected)\n' | put "$dist/Patch/UDF/Forms.udf"
  printf 'Reports 2.0.1 (new in the patch)\n' | put "$dist/Patch/UDF/Reports.udf"
}

distribution_files=(SETUP.EXE SETUP.INI payload/uninst.exe payload/bin/Corvadmin.exe payload/UDF/Forms.udf
                    Patch/bin/Corvadmin.exe Patch/UDF/Forms.udf Patch/UDF/Reports.udf)
listed_files='Patch\UDF\Forms.udf
Patch\UDF\Reports.udf
Patch\bin\Corvadmin.exe
SETUP.EXE'

unsigned_step() {
  # As a fresh configure finds the folder: no cache, no release; what was compiled is kept.
  rm -rf "$build/CMakeCache.txt" "$release" "$build"/CorvaneLauncher-*.zip "$build/bin/signed"
  mkdir -p "$work"
  run_readme_block "Making a release" 1
  expect_release launcher.exe VENDOR-GUIDE.txt SHA256SUMS
  expect_same "$build/bin/launcher.exe" "$release/launcher.exe"
  expect_archive_matches_release
}

expect_signed_release() {
  expect_release launcher.exe VENDOR-GUIDE.txt SHA256SUMS
  expect_same "$build/bin/signed/launcher.exe" "$release/launcher.exe"
  osslsigncode verify -CAfile "$trial/codesign.pem" -in "$release/launcher.exe" >/dev/null ||
    fail "the released launcher.exe does not verify against the trial certificate"
}

signed_step() {
  need_signing_tools
  run_readme_block "Signing" 2
  run_readme_block "Signing" 3
  expect_signed_release
  run_readme_block "Signing" 1
  expect_signed_release
  expect_archive_matches_release
  # "Making a release" as written, in the folder configured for signing.
  run_readme_block "Making a release" 1
  expect_signed_release
  expect_archive_matches_release

  # The unsigned program alone built, no signed copy: the install says how to make one.
  local before
  before=$(tree_state "$release")
  rm -f "$build/bin/signed/launcher.exe"
  cmake --build "$build" --target launcher >/dev/null
  expect_refused "there is no signed launcher.exe" cmake --install "$build"
  # A signed copy of another program, as a copy signed before the launcher was built again is.
  cmake -DOSSLSIGNCODE="$(command -v osslsigncode)" -DINPUT="$build/bin/copybench.exe" \
        -DOUTPUT="$build/bin/signed/launcher.exe" -DPKCS12="$trial/codesign.p12" \
        -DPASSWORD_FILE="$trial/codesign.pass" -DDESCRIPTION=Corvane -P "$source_dir/cmake/SignLauncher.cmake" >/dev/null
  expect_refused "is not $build/bin/launcher.exe as built last, signed" cmake --install "$build"
  [ "$(tree_state "$release")" = "$before" ] || fail "a refused install changed $release"
  rm -f "$build/bin/signed/launcher.exe"
  cmake --build "$build" >/dev/null
  cmake --install "$build" >/dev/null
  expect_signed_release
}

# Changes one thing, expects the install to refuse it with `message` and to leave the medium as
# it was, and undoes the change.
refused_change() {
  local what=$1 message=$2 before saved=$work/saved
  before=$(tree_state "$release")
  rm -rf "$saved" && mkdir -p "$saved" && cp -a "$dist/." "$saved/"
  case "$what" in
    changed) printf 'Forms 2.0.1 (changed after the build)\n' >"$dist/Patch/UDF/Forms.udf" ;;
    added) printf 'added after the build\n' >"$dist/Patch/UDF/Added.udf" ;;
    removed) rm "$dist/Patch/bin/Corvadmin.exe" ;;
    left) printf 'an earlier medium\n' >"$release/Patch/UDF/Old.udf" ;;
  esac
  local refused=0
  (expect_refused "$message" cmake --install "$build") || refused=$?
  rm -f "$release/Patch/UDF/Old.udf"
  rm -rf "$dist" && cp -a "$saved" "$dist" && rm -rf "$saved"
  [ "$refused" -eq 0 ] || exit "$refused"
  [ "$(tree_state "$release")" = "$before" ] || fail "the refused install ($what) changed $release"
}

vouching_step() {
  need_signing_tools
  [ -f "$trial/codesign.p12" ] || run_readme_block "Signing" 2
  lay_out_distribution
  run_readme_block "Vouching for the distribution" 1
  expect_release "${distribution_files[@]}" launcher.exe VENDOR-GUIDE.txt SHA256SUMS
  for file in "${distribution_files[@]}"; do
    expect_same "$dist/$file" "$release/$file"
  done
  local listed
  listed=$(sed -n 's/^[0-9]* [0-9a-f]* //p' "$build/launcher/launcher-distribution.txt")
  [ "$listed" = "$listed_files" ] || fail "launcher.exe lists
$listed
instead of
$listed_files"
  expect_same "$build/bin/signed/launcher.exe" "$release/launcher.exe"
  osslsigncode verify -CAfile "$trial/codesign.pem" -in "$release/launcher.exe" >/dev/null ||
    fail "the medium's launcher.exe does not verify against the trial certificate"
  expect_archive_matches_release

  refused_change changed 'Patch\UDF\Forms.udf: changed since launcher.exe was built'
  refused_change added 'Patch\UDF\Added.udf: added after launcher.exe was built'
  refused_change removed 'Patch\bin\Corvadmin.exe: missing'
  refused_change left 'Patch/UDF/Old.udf'
}

# The test installation in the suite's prefix, and its uninstall entry, gone before and after.
remove_installation() {
  "$wine_run" "$bin/clearentry.exe" >/dev/null 2>&1 || echo "could not remove the uninstall entry" >&2
  rm -rf "$installation"
}

medium_step() {
  wine_run=$5
  local arch=$6 output code
  [ "$arch" = i686 ] || skip "the medium's launcher is the 32-bit release build, and this machine runs no 32-bit programs"
  [ -f "$release/launcher.exe" ] && [ -f "$release/SETUP.INI" ] || fail "there is no medium in $release"
  installation="$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$wine_run")/drive_c/Corvane Medium"
  remove_installation
  trap remove_installation EXIT
  output=$("$wine_run" "$bin/deploytool.exe" "Z:$(printf '%s' "$release/launcher.exe" | tr / '\\')" /S) || true
  echo "$output"
  code=$(printf '%s\n' "$output" | sed -n 's/^deploytool: exit code \([0-9]*\) .*/\1/p')
  [ "$code" = 0 ] || fail "the medium's launcher ended with ${code:-no exit code} instead of 0"
  expect_same "$dist/Patch/bin/Corvadmin.exe" "$installation/bin/Corvadmin.exe"
  expect_same "$dist/Patch/UDF/Forms.udf" "$installation/UDF/Forms.udf"
  expect_same "$dist/Patch/UDF/Reports.udf" "$installation/UDF/Reports.udf"
  echo "the launcher of the medium patched the installation (exit code 0)"
}

case "$step" in
  unsigned) unsigned_step ;;
  signed) signed_step ;;
  vouching) vouching_step ;;
  medium) medium_step "$@" ;;
  *) fail "unknown step $step" ;;
esac
echo "passed: $step"
