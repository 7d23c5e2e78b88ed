#!/usr/bin/env bash
# Runs a command on a fresh Debian 12 machine: a new Debian root (mmdebstrap) holding a clean clone of
# the committed HEAD, with nothing of this machine's packages in it. The command runs as root inside
# the root, from the clone's folder; its output is shown and kept in a log, and its exit status is this
# script's. Use it to check a change to the set-up before it lands:
#   scripts/fresh-machine.sh bash scripts/run-sample.sh
#   scripts/fresh-machine.sh bash scripts/test.sh
# Options (before the command):
#   --log FILE   where the command's output is kept (default: fresh-machine-<time>.log in the system's
#                temporary folder)
#   --keep       keep the root afterwards (its folder is printed), to look around after a failure
# Needs root or sudo; installs mmdebstrap when it is missing. The root takes the machine's Debian mirror
# lines, name servers, certificate authorities and npm's CA setting, as a new machine on the same
# network would have them.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=TMPDIR -- "$0" "$@"
fi

log=""
keep=0
while [ $# -gt 0 ]; do
    case "$1" in
    --log) log="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --) shift; break ;;
    -*) echo "fresh-machine: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: scripts/fresh-machine.sh [--log FILE] [--keep] COMMAND..." >&2
    exit 2
fi

repo="$(cd "$(dirname "$0")/.." && pwd)"
suite=bookworm
work="$(mktemp -d "${TMPDIR:-/tmp}/fresh-machine.XXXXXX")"
[ -n "$log" ] || log="${TMPDIR:-/tmp}/fresh-machine-$(date +%Y%m%d-%H%M%S).log"
root="$work/root"

mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[$i]}" 2>/dev/null || true
    done
    if [ "$keep" -eq 1 ]; then
        echo "fresh-machine: the root is kept in $root" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

# Its own tools: mmdebstrap, and mount (not in a minimal Debian root, such as one this script made).
tools=()
command -v mmdebstrap >/dev/null 2>&1 || tools+=(mmdebstrap)
command -v mount >/dev/null 2>&1 || tools+=(mount)
if [ ${#tools[@]} -gt 0 ]; then
    echo "fresh-machine: installing ${tools[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${tools[@]}" >/dev/null
fi

# The Debian mirror lines of this machine's own apt sources (one-line and deb822 forms), for the
# release and its updates and security suites; other repositories are left out.
mapfile -t mirrors < <(bash "$repo/scripts/debian-mirrors.sh" "$suite")
if [ ${#mirrors[@]} -eq 0 ]; then
    echo "fresh-machine: no Debian $suite mirror in this machine's apt sources" >&2
    exit 1
fi

# A clean clone of the committed HEAD: nothing uncommitted, nothing ignored, no build folders.
head="$(git -C "$repo" rev-parse HEAD)"
git clone --quiet --no-local --no-checkout "$repo" "$work/clone"
git -C "$work/clone" checkout --quiet --detach "$head"

echo "fresh-machine: making a Debian $suite root for $(git -C "$repo" log -1 --format='%h %s' "$head")"
mmdebstrap --quiet --variant=apt --mode=root --format=directory \
    --include=ca-certificates,git,sudo \
    "$suite" "$root" "${mirrors[@]}"

# The network set-up of this machine: name servers, certificate authorities (a company proxy's
# among them) and npm's CA setting.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    cp -L /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
[ -f /etc/ssl/certs/ca-certificates.crt ] && cp -L /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/"
[ -f /etc/npmrc ] && cp -L /etc/npmrc "$root/etc/npmrc"
chroot "$root" update-ca-certificates >/dev/null 2>&1 || true
cp -a "$work/clone" "$root/src"

mkdir -p "$root/proc" "$root/sys" "$root/dev"
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
mount --rbind /sys "$root/sys"
mounted+=("$root/sys")
mount --rbind /dev "$root/dev"
mounted+=("$root/dev")

echo "fresh-machine: running $* (output kept in $log)"
set +e
env -i HOME=/root TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 chroot "$root" /bin/sh -c 'cd /src && exec "$@"' fresh-machine "$@" 2>&1 |
    tee "$log"
status=${PIPESTATUS[0]}
set -e
echo "fresh-machine: $* exited with $status"
exit "$status"
