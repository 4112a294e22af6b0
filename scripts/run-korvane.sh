#!/usr/bin/env bash
# Builds (if needed) and starts korvane on the embedded server; the first start makes an account set.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
kv_install_deps
kv_build "$root" korvane mendrel  # only what it runs; scripts/test.sh builds the rest
exec "$root/build/korvane" "$@"
