#!/bin/sh
# Runs a Windows program of the cross build under Wine, for the tests.
# Usage: run-under-wine.sh PREFIX PROGRAM [ARGUMENT...]
#
# The first program of a Wine session starts the session's background
# processes, and they inherit its standard output and error. Started here
# with those detached, they cannot hold a test's output open after the test
# has ended (CTest would wait for them); and a server kept for half a minute
# spares each test the start of a new session.
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
# No offer to install the .NET and HTML engines.
export WINEDLLOVERRIDES='mscoree,mshtml='
wineserver -p30 </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
exec wine "$@"
