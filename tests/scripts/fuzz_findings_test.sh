#!/usr/bin/env bash
# scripts/fuzz fails only on a finding that comes back from its input alone: one that does not is
# kept and warned about, the other targets still run, and the target fuzzs on for its time.
# Runs scripts/fuzz on stand-in targets (fakefuzztarget.sh), so it takes a second.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d /tmp/vorplex-fuzz-test-XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# fuzz NAME TARGETS...: runs scripts/fuzz for 5 s on the stand-ins in a folder of its own; sets
# folder, output and status.
fuzz() {
  local name="$1"
  shift
  folder="$work/$name"
  mkdir -p "$folder/bin"
  for target in "$@"; do ln -s "$here/fakefuzztarget.sh" "$folder/bin/fuzz_$target"; done
  output="$(VORPLEX_FUZZ_PREBUILT="$folder" VORPLEX_FUZZ_TARGETS="$*" bash "$root/scripts/fuzz" 5 2>&1)"
  status=$?
  echo "--- scripts/fuzz on $*: status $status"
  echo "$output"
}

# A finding that does not come back: status 0, a warning naming the input, which is kept with
# its log; the target fuzzs on (bounded), and the next target runs.
fuzz flaky flaky clean
((status == 0)) || fail "a finding that did not reproduce failed the run"
warned="$(grep -c "^fuzz_flaky: WARNING.*$folder/findings/flaky-leak-flaky-" <<<"$output")"
((warned == 3)) || fail "expected three warnings for fuzz_flaky, saw $warned"
[[ "$(grep -c '^flaky$' "$folder/fuzzed")" == 3 ]] || fail "fuzz_flaky did not fuzz on after its finding, three times at most"
[[ -f "$folder/findings/flaky-leak-flaky-1" && -f "$folder/findings/flaky-leak-flaky-1.log" ]] ||
  fail "the finding and its log were not kept"
[[ "$(ls "$folder/findings/flaky-leak-flaky-1".run-*.log 2>/dev/null | wc -l)" == 3 ]] ||
  fail "the finding was not run three times on its own"
grep -q "fuzz_clean: 7 runs" <<<"$output" || fail "fuzz_clean did not run after fuzz_flaky"

# A finding that comes back: status 1, and the targets after it still run.
fuzz real real clean
((status == 1)) || fail "a finding that reproduced gave status $status"
grep -q "fuzz_real: FINDING, reproduced from $folder/findings/real-leak-real-1 alone" <<<"$output" ||
  fail "the reproduced finding was not reported with its input"
[[ "$(ls "$folder/findings/real-leak-real-1".run-*.log | wc -l)" == 1 ]] ||
  fail "a finding that came back at once was run again"
grep -q "fuzz_clean: 7 runs" <<<"$output" || fail "fuzz_clean did not run after fuzz_real"

# A target that fails without an input to run again fails the run.
fuzz broken broken
((status == 1)) || fail "a target that failed without an input gave status $status"
grep -q "fuzz_broken: FAILED without saving an input" <<<"$output" || fail "the failure without an input was not said"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "scripts/fuzz: all checks passed"
