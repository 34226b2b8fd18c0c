#!/usr/bin/env bash
# Checks the .deb of this machine's architecture and the Windows .zip that
# packaging/build-release left in dist/: the .deb's control data and
# contents, its manual page; installs it, patches one byte of a scratch file
# with the installed /usr/bin/cuepick on a pseudo-terminal, runs the
# end-to-end suite against it, and removes the package again.
#
# Needs root (dpkg -i), file, groff and man-db. Needs neither a terminal nor
# standard input.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
installedByUs=0
cleanUp() {
  if [ "$installedByUs" = 1 ]; then
    dpkg -r cuepick >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanUp EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

# Waits until the transcript shows TEXT at least COUNT times.
waitForScreen() {
  local transcript=$1 text=$2 count=$3
  for _ in $(seq 300); do
    if [ "$(grep -aoF -- "$text" "$transcript" | wc -l)" -ge "$count" ]; then
      return 0
    fi
    sleep 0.1
  done
  echo "check-package: timed out waiting for \"$text\"; the screen so far:" >&2
  cat -v "$transcript" >&2
  return 1
}

# Runs BINARY on ROM on a pseudo-terminal (script(1) gives it one), presses
# c, enters 1f, then quits with z and one more key. Sets exitStatus.
patchTitleScreen() {
  local binary=$1 rom=$2
  local transcript=$work/transcript keys=$work/keys
  : >"$transcript"
  mkfifo "$keys"
  script --quiet --flush --return --command "$binary $rom" "$transcript" <"$keys" >/dev/null &
  local scriptPid=$!
  exec 3>"$keys"
  waitForScreen "$transcript" "QUIT PROGRAM" 1 &&
    printf c >&3 &&
    waitForScreen "$transcript" "Enter the hex number of the music you want." 1 &&
    printf '1f\r' >&3 &&
    waitForScreen "$transcript" "QUIT PROGRAM" 2 &&
    printf z >&3 &&
    waitForScreen "$transcript" "Press any key to quit." 1 &&
    printf ' ' >&3 || {
    exec 3>&-
    kill "$scriptPid" 2>/dev/null || true
    wait "$scriptPid" || true
    fail "the dialogue did not go as expected"
  }
  exec 3>&-
  exitStatus=0
  wait "$scriptPid" || exitStatus=$?
}

[ "$(id -u)" = 0 ] || fail "dpkg -i needs root"

# --- the .deb ---------------------------------------------------------------
buildDir=build/deb-amd64
[ -f "$buildDir/CMakeCache.txt" ] || fail "no $buildDir; run packaging/build-release first"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$buildDir/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $buildDir/CMakeCache.txt"
deb=dist/cuepick_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "$deb was not built; run packaging/build-release first"

dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = cuepick ] || fail "Package is $(field Package)"
[ "$(field Version)" = "${version}-1" ] || fail "Version is $(field Version), not ${version}-1"
[ "$(field Section)" = utils ] || fail "Section is $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
field Maintainer | grep -E '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' >/dev/null || fail "Maintainer is $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 2 ] || fail "no long description"

# The C++ runtime is linked in: the C library is all it needs.
field Depends | grep -E '^libc6 \(>= [0-9.]+\)$' >/dev/null || fail "Depends is $(field Depends)"
dpkg-deb --extract "$deb" "$work/root"
for library in $(objdump -p "$work/root/usr/bin/cuepick" | awk '$1 == "NEEDED" {print $2}'); do
  case $library in
  libc.so.* | libm.so.* | ld-linux*.so.*) ;;
  *) fail "the installed cuepick needs $library" ;;
  esac
done

dpkg-deb --contents "$deb"
expected="./usr/bin/cuepick
./usr/share/doc/cuepick/README.md.gz
./usr/share/doc/cuepick/changelog.Debian.gz
./usr/share/doc/cuepick/copyright
./usr/share/lintian/overrides/cuepick
./usr/share/man/man1/cuepick.1.gz"
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$actual" = "$expected" ] || fail "the package holds other files than expected: $actual"

# The manual page: no groff warning, and man renders it.
page=$work/root/usr/share/man/man1/cuepick.1.gz
lint=$(zcat "$page" | groff -ww -man -z 2>&1)
[ -z "$lint" ] || fail "groff warns about the manual page: $lint"
rendered=$(MANWIDTH=80 man --warnings=all -l "$page" 2>"$work/man-warnings")
[ ! -s "$work/man-warnings" ] || fail "man warns: $(cat "$work/man-warnings")"
grep -q "cuepick $version" <<<"$rendered" || fail "the rendered page does not show version $version"
grep -q "Unrecognized input." <<<"$rendered" || fail "the rendered page lacks the dialogue"

# --- installed, used once, removed -------------------------------------------
dpkg -i "$deb"
installedByUs=1
[ -x /usr/bin/cuepick ] || fail "/usr/bin/cuepick is missing after dpkg -i"

# A patterned file, so that any stray write shows.
rom=$work/scratch.smc
head -c 524288 <(yes cuepick) >"$rom"
cp "$rom" "$work/original.smc"
patchTitleScreen /usr/bin/cuepick "$rom"
[ "$exitStatus" = 0 ] || fail "cuepick exited with status $exitStatus, not 0"
# cmp counts bytes from 1 and shows the values in octal: 0x1F is 37.
changes=$(cmp -l "$work/original.smc" "$rom" || true)
[ "$(awk '{print $1, $3}' <<<"$changes")" = "319023 37" ] ||
  fail "expected only offset 319022 to become 0x1F; cmp -l shows: $changes"
[ "$(stat -c %s "$rom")" = 524288 ] || fail "the file size changed"
echo "check-package: the installed cuepick patched exactly one byte and exited with 0"

# The whole end-to-end suite against the installed binary, where the test
# build is at hand (the README's test command leaves it in build/test).
if [ -f build/test/CTestTestfile.cmake ]; then
  CUEPICK_BINARY=/usr/bin/cuepick ctest --test-dir build/test -L e2e --output-on-failure \
    </dev/null || fail "the end-to-end tests failed against the installed cuepick"
fi

dpkg -r cuepick
installedByUs=0
[ ! -e /usr/bin/cuepick ] || fail "/usr/bin/cuepick is still there after dpkg -r"

# --- the Windows .zip ----------------------------------------------------------
zip=dist/cuepick-${version}-win64.zip
[ -f "$zip" ] || fail "$zip was not built"
listing=$(cmake -E tar tf "$zip" | sort)
top=cuepick-${version}-win64
[ "$listing" = "$(printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/cuepick.exe")" ] ||
  fail "the zip holds other files than expected: $listing"
(cd "$work" && cmake -E tar xf "$OLDPWD/$zip")
file "$work/$top/cuepick.exe" | grep -F 'PE32+ executable' >/dev/null ||
  fail "cuepick.exe is no Windows executable: $(file "$work/$top/cuepick.exe")"
x86_64-w64-mingw32-objdump --syms "$work/$top/cuepick.exe" | grep -x 'no symbols' >/dev/null ||
  fail "cuepick.exe is not stripped"
grep -q $'\r$' "$work/$top/README.txt" || fail "README.txt lacks CRLF line ends"
echo "check-package: $zip holds cuepick.exe, README.txt and LICENSE.txt"
