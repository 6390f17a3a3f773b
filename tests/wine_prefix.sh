#!/bin/sh
# The Wine prefix that the tests of a build run in, beside the build's own
# files rather than in the home folder:
#
#   wine_prefix.sh make PREFIX    make it (the build does, once)
#   wine_prefix.sh start PREFIX   start its server before the tests
#   wine_prefix.sh stop PREFIX    end the server after them
#
# A test under Wine then only starts its program: Wine's first start, which
# builds the prefix and prints its messages, and the start of its server are
# paid once, here.
set -eu
action=$1
# Without Mono and Gecko, whose installers would otherwise be offered and
# wait for an answer, and without menu entries in the home folder: the
# programs need none of them.
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A server stays this many seconds after its last program has ended: longer
# than the longest gap between two tests, and it still goes away on its own
# when a test run is stopped before the stop step.
persistence=300

case "$action" in
make)
  # The server writes the registry out when it ends: the prefix is whole
  # once it has ended. Wine's messages go to the log beside it.
  log="$WINEPREFIX.log"
  mkdir -p "$(dirname "$WINEPREFIX")"
  # The prefix keeps the menu builder switched off for every program run
  # in it later, the tests' own among them.
  if ! { wineboot --init &&
    wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d "" /f &&
    wineserver -w; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  ;;
start)
  # A server still running from an earlier run may end any moment: it gives
  # way to one that stays. The server and Wine's own services, which the
  # first program started in a prefix starts and which then run as long as
  # the server, go into the background here: started by a test, they would
  # hold its output pipes open, and ctest would wait for them.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -p"$persistence" </dev/null >/dev/null 2>&1
  wineboot </dev/null >/dev/null 2>&1
  ;;
stop)
  # Waits until the server has written the registry out and ended: the
  # build folder can be removed right after the tests.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1
  ;;
*)
  echo "usage: $0 make|start|stop PREFIX" >&2
  exit 2
  ;;
esac
