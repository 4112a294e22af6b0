# Sourced: installs the Debian packages the build, the program and the tests need (skips what is there).
KV_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev libqt6opengl6-dev
  libfreexl-dev libsodium-dev libsqlite3-dev libicu-dev libpq-dev fonts-noto-cjk sqlite3 postgresql
  qt6-translations-l10n xvfb xauth x11-apps poppler-utils"
kv_install_deps() {
  local missing=()
  for p in $KV_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
kv_configure() {
  local root="$1"
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}
# kv_build <root> [target ...]: the named targets, or everything (tests and benchmarks too).
kv_build() {
  local root="$1"; shift
  kv_configure "$root"
  if [ $# -gt 0 ]; then
    cmake --build "$root/build" --target "$@"
  else
    cmake --build "$root/build"
  fi
}
