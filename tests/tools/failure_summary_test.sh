#!/usr/bin/env bash
# The summary of a failed test run, on a small CTest project of its own: it names each
# test that did not pass (failed, crashed, timed out, expected to fail and passed, not
# found) and no test that passed or was skipped, whatever the tests printed; and on a
# log in the form newer CTest versions write, where a skipped test is "Test Skipped.".
# Usage: failure_summary_test.sh <source root>
set -uo pipefail
root=$(cd "$1" && pwd)
summary="$root/scripts/failure_summary.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The names the summary gives, one a line, sorted.
named() {
    python3 "$summary" "$1" | sed -n 's/^==== why \(.*\) failed$/\1/p' | sort
}

mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(summary NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo 'Test Failed.'; echo '1/9 Testing: fails'; exit 0")
add_test(NAME fails COMMAND sh -c "echo '[  FAILED  ] Sums.AddUp'; exit 1")
add_test(NAME skipped_by_code COMMAND sh -c "echo 'Test Skipped.'; exit 77")
set_tests_properties(skipped_by_code PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME skipped_in_output COMMAND sh -c "echo '[  SKIPPED ] Sums.Later'; exit 0")
set_tests_properties(skipped_in_output PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test(NAME passes_by_output COMMAND sh -c "echo 'all sums add up'; exit 3")
set_tests_properties(passes_by_output PROPERTIES PASS_REGULAR_EXPRESSION "add up")
add_test(NAME times_out COMMAND sh -c "sleep 30")
set_tests_properties(times_out PROPERTIES TIMEOUT 1)
add_test(NAME not_found COMMAND /nonexistent/velmora-test-program)
add_test(NAME passes_but_should_fail COMMAND sh -c "exit 0")
set_tests_properties(passes_but_should_fail PROPERTIES WILL_FAIL TRUE)
add_test(NAME crashes COMMAND sh -c "kill -SEGV \$\$")
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null 2>&1 || fail "the small project does not configure"
ctest --test-dir "$work/build" -j 4 >/dev/null 2>&1
expected=$(printf '%s\n' crashes fails not_found passes_but_should_fail times_out | sort)
got=$(named "$work/build")
[ "$got" = "$expected" ] || fail "a real run names: $(echo $got) (wanted: $(echo $expected))"

# A later run in which nothing fails: CTest leaves the earlier run's list of failures.
ctest --test-dir "$work/build" -R '^(passes|skipped_by_code|skipped_in_output)$' >/dev/null 2>&1 ||
    fail "the run of passing tests failed"
got=$(named "$work/build")
[ -z "$got" ] || fail "a run with no failure names: $(echo $got)"

# A log as newer CTest versions write it.
mkdir -p "$work/newer/Testing/Temporary"
block() { # name, output, verdict
    printf '%s/4 Testing: %s\n%s/4 Test: %s\nCommand: "/bin/true"\nDirectory: /tmp\n"%s" start time: Dec 18 03:49 UTC\nOutput:\n' \
        "$4" "$1" "$4" "$1" "$1"
    printf -- '----------------------------------------------------------\n%s\n<end of output>\n' "$2"
    printf 'Test time =   0.10 sec\n----------------------------------------------------------\n%s\n' "$3"
    printf '"%s" end time: Dec 18 03:49 UTC\n"%s" time elapsed: 00:00:00\n' "$1" "$1"
    printf -- '----------------------------------------------------------\n\n'
}
{
    printf 'Start testing: Dec 18 03:49 UTC\n----------------------------------------------------------\n'
    block Sums.Later '[  SKIPPED ] Sums.Later (0 ms)' 'Test Skipped.' 1
    block Sums.Skip 'skipped' $'Test Skip Reason:\nSkip return code found' 2
    block Sums.AddUp '[  FAILED  ] Sums.AddUp (3 ms)' 'Test Failed.' 3
    block Sums.Ok '[       OK ] Sums.Ok (1 ms)' 'Test Passed.' 4
    printf 'End testing: Dec 18 03:49 UTC\n'
} >"$work/newer/Testing/Temporary/LastTest.log"
got=$(named "$work/newer")
[ "$got" = "Sums.AddUp" ] || fail "a newer log names: $(echo $got) (wanted: Sums.AddUp)"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
