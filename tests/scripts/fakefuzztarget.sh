#!/usr/bin/env bash
# Stands in for a libFuzzer target, installed as bin/fuzz_KIND, so that scripts/fuzz can be
# tested in a second. Given a folder it "fuzzs" it; given a file, it runs that input once. KIND:
#   clean   finds nothing;
#   flaky   finds an input that passes when run alone (a leak from a library gone meanwhile);
#   real    finds an input that fails again when run alone;
#   broken  fails without saving an input.
# Every fuzzing run is counted in the file "fuzzed" next to bin/.
kind="${0##*/fuzz_}"
prefix=""
path=""
for arg in "$@"; do
  case "$arg" in
    -artifact_prefix=*) prefix="${arg#*=}" ;;
    -*) ;;
    *) path="$arg" ;;
  esac
done
home="$(cd "$(dirname "$0")/.." && pwd)"

if [[ -f "$path" ]]; then
  if [[ "$(cat "$path")" == real ]]; then
    echo "==1==ERROR: LeakSanitizer: detected memory leaks"
    exit 1
  fi
  echo "Executed $path in 1 ms"
  exit 0
fi

echo "$kind" >>"$home/fuzzed"
case "$kind" in
  clean)
    echo "stat::number_of_executed_units: 7"
    exit 0
    ;;
  broken)
    echo "the target could not start"
    exit 1
    ;;
esac
input="${prefix}leak-$kind-$(wc -l <"$home/fuzzed")"
printf '%s' "$kind" >"$input"
echo "==1==ERROR: LeakSanitizer: detected memory leaks"
echo "artifact_prefix='$prefix'; Test unit written to $input"
exit 1
