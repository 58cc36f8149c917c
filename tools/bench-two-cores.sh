#!/usr/bin/env bash
# The test command's time on two cores with no compiler cache, as CI's smallest machine meets
# it: a fresh clone of a commit (HEAD unless one is given) built and tested by tools/test.sh
# bound to cores 0 and 1 (taskset), ccache off. The jobs are what the test command takes on a
# two-core machine (nproc under taskset): two compiles, and two more tests than cores where the
# tests mostly wait. Prints "name value" lines: the
# set-up, build, tests and whole time in seconds, whether the whole is within CI's 45 minutes
# and the tests' part under 12, and whether the tests passed. Long: a whole build on two cores.
#   tools/bench-two-cores.sh [--commit <rev>] [--cores <a,b>] [--prebuilt] [--keep] [ctest arguments…]
# With ctest arguments only those tests run (e.g. -L core), for a part's figure. --cores binds
# the run to two other cores (0,1 unless given), so that two commits can be measured side by
# side, each on two cores of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
commit=HEAD
cores=0,1
keep=0
prebuilt=0
while (($# > 0)); do
  case "$1" in
    --commit) commit="$2"; shift 2 ;;
    --cores) cores="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --prebuilt) prebuilt=1; shift ;;
    *) break ;;
  esac
done

command -v taskset >/dev/null || { echo "test_command_two_cores.skipped taskset is missing (util-linux)"; exit 0; }
work="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-two-cores.XXXXXX")"
cleanup() { if ((keep == 0)); then rm -rf "$work"; else echo "test_command_two_cores.tree $work"; fi; }
trap cleanup EXIT

git clone --quiet --no-hardlinks "$root" "$work/src"
git -C "$work/src" checkout --quiet --detach "$(git -C "$root" rev-parse "$commit")"
echo "test_command_two_cores.commit $(git -C "$work/src" rev-parse --short HEAD)"
echo "test_command_two_cores.cores $cores"

log="$work/test.log"
status=0
if ((prebuilt == 1)); then
  QUORVEL_BUILD_DIR="$work/build" "$work/src/tools/setup.sh" >"$work/build.log" 2>&1
  QUORVEL_BUILD_DIR="$work/build" "$work/src/tools/build.sh" >>"$work/build.log" 2>&1 \
    || { echo "test_command_two_cores.error the build failed; the last lines:"; tail -n 20 "$work/build.log"; exit 1; }
fi
# QUORVEL_JOBS is left to the test command, which takes its jobs from the cores it may use.
env -u QUORVEL_JOBS CCACHE_DISABLE=1 QUORVEL_BUILD_DIR="$work/build" \
  taskset -c "$cores" "$work/src/tools/test.sh" "$@" >"$log" 2>&1 || status=$?

# tools/test.sh ends with "time: set-up A s, build B s, tests C s, in all D s".
line="$(grep -E '^time: set-up [0-9]+ s, build [0-9]+ s, tests [0-9]+ s, in all [0-9]+ s' "$log" | tail -n 1 || true)"
if [[ -z "$line" ]]; then
  echo "test_command_two_cores.error the test command gave no times (exit $status); the last lines:"
  tail -n 20 "$log"
  exit 1
fi
read -r setup build tests total < <(echo "$line" | sed -E 's/^time: set-up ([0-9]+) s, build ([0-9]+) s, tests ([0-9]+) s, in all ([0-9]+) s.*/\1 \2 \3 \4/')
echo "test_command_two_cores.setup_s $setup"
((prebuilt == 1)) || echo "test_command_two_cores.build_s $build"
echo "test_command_two_cores.tests_s $tests"
if ((prebuilt == 0)); then
  echo "test_command_two_cores.total_s $total"
  echo "test_command_two_cores.within_45_min $((total <= 2700 ? 1 : 0))"
fi
echo "test_command_two_cores.tests_under_12_min $((tests <= 720 ? 1 : 0))"
echo "test_command_two_cores.tests_passed $((status == 0 ? 1 : 0))"
exit "$status"
