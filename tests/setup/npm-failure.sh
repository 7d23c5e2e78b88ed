#!/usr/bin/env bash
# A failed npm install is shown and fails the set-up: scripts/npm-install.sh on a copy of the preview's
# package files, with npm pointed at a registry on 127.0.0.1 that refuses connections and an empty
# cache, must end non-zero, show npm's own error and name what is not installed. The same copy with a
# package already in place is left alone.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
if ! command -v npm >/dev/null 2>&1; then
    echo "skipped: npm is not installed (scripts/setup.sh --tests installs it)"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pages"
cp "$source_dir/renderer_standin/preview/package.json" "$source_dir/renderer_standin/preview/package-lock.json" \
    "$work/pages/"

# Port 9 (discard) has no listener on loopback: every request is refused at once.
status=0
env npm_config_registry=http://127.0.0.1:9/ npm_config_cache="$work/cache" npm_config_fetch_retries=0 \
    npm_config_userconfig="$work/npmrc" \
    bash "$source_dir/scripts/npm-install.sh" "$work/pages" three "three.js for the preview page" \
    >"$work/out.log" 2>&1 || status=$?
cat "$work/out.log"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
[ "$status" -ne 0 ] || fail "the install reported success without a registry"
grep -q "^npm ERR\|^npm error" "$work/out.log" || fail "npm's own error is not shown"
grep -q "npm ci failed in $work/pages (status [1-9][0-9]*): three.js for the preview page is not installed" \
    "$work/out.log" || fail "the closing line does not name what is missing"
[ ! -f "$work/pages/node_modules/three/package.json" ] || fail "a package appeared without a registry"

# Already installed: npm is not asked at all (it would fail the same way).
mkdir -p "$work/pages/node_modules/three"
echo '{}' >"$work/pages/node_modules/three/package.json"
env npm_config_registry=http://127.0.0.1:9/ npm_config_cache="$work/cache" \
    bash "$source_dir/scripts/npm-install.sh" "$work/pages" three "three.js for the preview page" \
    >"$work/again.log" 2>&1 || fail "an installed package was installed again: $(cat "$work/again.log")"
[ ! -s "$work/again.log" ] || fail "an installed package printed: $(cat "$work/again.log")"
echo "passed"
