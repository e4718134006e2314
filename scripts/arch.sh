# Sourced by the set-up, test and demo scripts: the Windows architecture this machine can test.
# The shipped launcher is 32-bit (i686). Wine starts a 32-bit program through its own 32-bit Linux
# loader, which only a kernel with IA-32 emulation can run; where it cannot, the suite runs on the
# 64-bit build of the same sources (x86_64), and the 32-bit launcher is still built and checked.
# LAUNCHER_ARCH in the environment overrides the choice.
launcher_test_arch() {
  if [ -n "${LAUNCHER_ARCH:-}" ]; then
    echo "$LAUNCHER_ARCH"
  elif /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo i686
  else
    echo x86_64
  fi
}

# What the demo, the tests and the benchmark need of their build folder, whatever an earlier
# configure left in its cache (the release's commands turn the tests off, and may name a folder
# to vouch for or a certificate): the tests built, a launcher that vouches for no folder (the
# sample and the tests lay out distributions of their own), and nothing signed.
launcher_test_settings=(-DBUILD_TESTING=ON -DLAUNCHER_DISTRIBUTION= -DLAUNCHER_SIGN_PKCS12=
                        -DLAUNCHER_SIGN_PASSWORD_FILE= -DLAUNCHER_SIGN_TIMESTAMP_URL=)

# The release settings that an earlier configure left in the build folder, on one line; nothing
# when there are none.
release_settings_in() {
  local cache="$1/CMakeCache.txt"
  [ -f "$cache" ] || return 0
  { grep -E '^(BUILD_TESTING:BOOL=(OFF|0|FALSE|NO)|LAUNCHER_DISTRIBUTION:PATH=.+|LAUNCHER_SIGN_[A-Z0-9_]+:[A-Z]+=.+)$' "$cache" ||
    true; } | sed 's/:[A-Z]*=/=/' | paste -sd ' ' -
}

# Configures the build folder for that architecture, with the settings above; a folder configured
# for the other architecture or by another generator is configured anew, since neither can change.
configure_launcher_build() {
  local root=$1 build=$2 arch=$3
  shift 3
  local cache="$build/CMakeCache.txt"
  if [ -f "$cache" ] && { ! grep -qx "LAUNCHER_ARCH:STRING=$arch" "$cache" ||
                          ! grep -qx "CMAKE_GENERATOR:INTERNAL=Unix Makefiles" "$cache"; }; then
    rm -rf "$cache" "$build/CMakeFiles"
  fi
  cmake -S "$root" -B "$build" -G "Unix Makefiles" -DLAUNCHER_ARCH="$arch" "${launcher_test_settings[@]}" "$@" >/dev/null
}
