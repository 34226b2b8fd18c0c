# Names the tests that CTest's JUnit report (ctest --output-junit) shows as
# skipped, grouped by the reason each gave: GoogleTest's message after
# "Skipped", or the suite's own "e2e tests: skipped:" line. The tests run a
# second time with a preloaded library (macos_poll.*) are counted, not named.
#   awk -f packaging/skipped-tests.awk REPORT
function unescape(text) {
  gsub(/&quot;/, "\"", text)
  gsub(/&apos;/, "'", text)
  gsub(/&lt;/, "<", text)
  gsub(/&gt;/, ">", text)
  gsub(/&amp;/, "\\&", text)
  return text
}
/<testcase / {
  name = $0
  sub(/.*<testcase name="/, "", name)
  sub(/".*/, "", name)
  name = unescape(name)
  skipped = $0 ~ /status="notrun"/
  reason = ""
  reasonFollows = 0
  tests++
}
skipped && reasonFollows { reason = $0; reasonFollows = 0 }
skipped && /: Skipped$/ { reasonFollows = 1 }
skipped && /^e2e tests: skipped: / {
  reason = $0
  sub(/^e2e tests: skipped: /, "", reason)
  # The library's path differs from build to build.
  sub(/^[^ ]*\//, "", reason)
}
/<\/testcase>/ && skipped {
  reason = reason == "" ? "(no reason given)" : unescape(reason)
  if (!(reason in count)) order[++reasons] = reason
  count[reason]++
  if (name ~ /^macos_poll\./) preloaded[reason]++
  else names[reason] = names[reason] "\n    " name
  total++
  skipped = 0
}
END {
  printf "%d of %d tests skipped%s\n", total, tests, total ? ", by reason:" : ""
  for (i = 1; i <= reasons; i++) {
    reason = order[i]
    printf "  %d: %s%s", count[reason], reason, names[reason]
    if (preloaded[reason]) printf "\n    every macos_poll.* test (%d)", preloaded[reason]
    printf "\n"
  }
}
