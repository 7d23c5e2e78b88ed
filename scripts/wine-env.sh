# Sourced by the scripts that run Windows programs under wine (scripts/test-windows.sh,
# scripts/run-windows-scenarios.sh): finds wine64 and its server (sets `wine` and `wineserver`, or ends
# the script with a message), and sets up wine as they run it: 64-bit, no debug channels, no offer to
# install Mono or Gecko (no program needs either), no display.
#   . scripts/wine-env.sh NAME   NAME: the sourcing script's name, for the message
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
    echo "${1:-wine-env}: wine64 not found (scripts/setup.sh --windows or --tests installs it)" >&2
    exit 1
fi
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINELOADER="$wine"
unset DISPLAY WAYLAND_DISPLAY
