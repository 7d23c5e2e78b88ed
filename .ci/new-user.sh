#!/usr/bin/env bash
# What a new user meets after the README's first command, on the same fresh machine (run from the
# clone's root, as root, after scripts/run-sample.sh):
#   1. --preview before three.js is installed: the transcript says it is missing and names the command;
#   2. --snapshot before Chromium is installed: the run fails and names the command;
#   3. --snapshot with Chromium but without three.js: the run fails and says what is missing;
#   4. a user who is not root, with sudo: scripts/run-sample.sh --preview installs three.js as that user
#      (the packages through sudo) and the preview then has it;
#   5. scripts/run-sample.sh --snapshot then saves the picture.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=build/dev/bin/vexac-sim
scene=examples/house/house.json
script=examples/house/demo.vxs
work="$(mktemp -d)"
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "new-user: FAILED: $*" >&2
    exit 1
}
expect_line() { # FILE TEXT
    grep -qF -- "$2" "$1" || { cat "$1" >&2; fail "no line with \"$2\""; }
}

echo "new-user: --preview without three.js"
[ ! -e renderer_standin/preview/node_modules/three ] || fail "three.js is installed before the check"
"$sim" --scene "$scene" --script "$script" --fake-services --preview >"$work/preview.log" 2>&1 ||
    { cat "$work/preview.log" >&2; fail "the preview run failed"; }
expect_line "$work/preview.log" "[host] renderer preview: http://127.0.0.1:"
expect_line "$work/preview.log" "three.js is missing, so the page cannot draw the scene (scripts/setup.sh --preview installs it"

echo "new-user: --snapshot without Chromium"
! command -v chromium >/dev/null 2>&1 || fail "chromium is installed before the check"
status=0
"$sim" --scene "$scene" --script "$script" --fake-services --snapshot "$work/none.png" >"$work/snapshot.log" 2>&1 ||
    status=$?
[ "$status" -ne 0 ] || fail "a snapshot without Chromium passed"
expect_line "$work/snapshot.log" "chromium is not installed (scripts/setup.sh --snapshot installs it)"
[ ! -e "$work/none.png" ] || fail "a picture appeared without Chromium"

echo "new-user: --snapshot with Chromium, without three.js"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends chromium >/dev/null
status=0
"$sim" --scene "$scene" --script "$script" --fake-services --snapshot "$work/none.png" >"$work/no-three.log" 2>&1 ||
    status=$?
[ "$status" -ne 0 ] || fail "a snapshot without three.js passed"
expect_line "$work/no-three.log" "the preview page cannot draw: three.js is missing (scripts/setup.sh --preview installs it"
[ ! -e "$work/none.png" ] || fail "a picture appeared without three.js"

echo "new-user: scripts/run-sample.sh --preview as a user with sudo"
id vexa-user >/dev/null 2>&1 || useradd --create-home --shell /bin/bash vexa-user
echo 'vexa-user ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/vexa-user
chmod 440 /etc/sudoers.d/vexa-user
chown -R vexa-user: .
sudo -u vexa-user -H bash scripts/run-sample.sh --preview >"$work/user.log" 2>&1 ||
    { cat "$work/user.log" >&2; fail "the user's preview run failed"; }
expect_line "$work/user.log" "Installing three.js for the preview page"
expect_line "$work/user.log" "[script] passed"
expect_line "$work/user.log" "[host] renderer preview: http://127.0.0.1:"
! grep -qF "three.js is missing" "$work/user.log" || fail "three.js is still missing after its install"
chown -R root: .

echo "new-user: scripts/run-sample.sh --snapshot"
bash scripts/run-sample.sh --snapshot "$work/house.png" >"$work/picture.log" 2>&1 ||
    { cat "$work/picture.log" >&2; fail "the snapshot run failed"; }
expect_line "$work/picture.log" "[script] passed"
[ "$(head -c 8 "$work/house.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "the snapshot is not a PNG"
echo "new-user: passed"
