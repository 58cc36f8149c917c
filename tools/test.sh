#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test (those that need a display under a
# virtual one).
# Extra arguments go to ctest, e.g. -L engine; --tsan first runs the thread-sanitizer build.
# It ends with the ten slowest tests (from ctest's own timing), where the time went (set-up,
# build, tests) and how much of the build the compiler cache served.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$root/build}"

# Compiles served from the cache and compiles run, from ccache's counters.
cache_counts() {
  command -v ccache >/dev/null 2>&1 || { echo "0 0"; return; }
  ccache --print-stats 2>/dev/null | awk '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hit += $2 }
    $1 == "cache_miss" { miss += $2 }
    END { printf "%d %d\n", hit, miss }'
}

# --tsan [ctest arguments]: the engine's tests built with the thread sanitizer in a tree of
# their own (build-tsan), by default those of the graph rebuilds and hand-overs, the export
# of the mix and stems against a running callback, the clip renders' threads and the tempo
# map's copy that other threads read.
if [[ "${1:-}" == "--tsan" ]]; then
  shift
  tsan="${QUORVEL_TSAN_BUILD_DIR:-$root/build-tsan}"
  "$root/tools/setup.sh"
  [[ -f "$tsan/CMakeCache.txt" ]] || cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TSAN=ON
  cmake --build "$tsan" --parallel "${QUORVEL_JOBS:-$(nproc)}" --target quorvel_engine_tests
  # (Less the test that times light blocks against their real time: the sanitizer slows
  # every block several times over.)
  (($# > 0)) || set -- -R 'engine\.Engine(GraphHolds|GraphRebuild|GraphWorkers|RenderThreads|RenderStages|TransportClick|TransportLive|TransportRebuilds|IdleChain|ExportLive|ClipEffects|TempoSequence)' \
                      -E 'LiveBlocksGiveTheSamplesOfOneThreadWithHelpersAloneOrCallingThemIn'
  cd "$tsan"
  TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" exec xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --parallel "${QUORVEL_JOBS:-$(nproc)}" "$@"
fi

# Every JACK client of this user opens one metadata database in /dev/shm first, whatever
# server it looks for; a client that died holding its lock leaves every later client (each
# window's look for sound hardware among them) waiting for ever. With no JACK server running
# nothing uses it, and it is made again by the first client. It is cleared so before the tests
# and again before the group of JACK tests, which a process of the group before may have left
# locked.
clear_jack_db() {
  if ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
    rm -rf "/dev/shm/jack_db-$(id -u)"
  fi
}
clear_jack_db

t0=$SECONDS
"$root/tools/setup.sh"
t1=$SECONDS
read -r hits0 misses0 < <(cache_counts)
"$root/tools/build.sh"
read -r hits1 misses1 < <(cache_counts)
t2=$SECONDS

# From the JUnit files ctest wrote: the ten slowest tests of this run (ctest's own timing), then
# the tests that failed, each with the first lines of what it printed, last of all: the end of a
# long run's output is what a reader of a failed run sees first.
junit_summary() {
  /usr/bin/python3 - "$@" <<'PY' || true
import sys, xml.etree.ElementTree as ET
times, failed = [], []
for path in sys.argv[1:]:
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        continue
    for case in root.iter("testcase"):
        name, status = case.get("name", "?"), case.get("status", "")
        try:
            times.append((float(case.get("time", "0")), name, status))
        except ValueError:
            pass
        if status == "fail" or case.find("failure") is not None:
            out = case.findtext("system-out") or ""
            said = ("Failure", "error", "Expected", "Which is", "Value of", "Actual")
            failed.append((name, [l for l in out.splitlines() if any(w in l for w in said)][:8]))
if times:
    print("slowest tests:")
    for seconds, name, status in sorted(times, reverse=True)[:10]:
        print("  %8.2f s  %s%s" % (seconds, name, "" if status in ("run", "") else "  (" + status + ")"))
if failed:
    print("failed tests (%d):" % len(failed))
    for name, lines in failed:
        print("  " + name)
        for line in lines:
            print("      " + line[:300])
PY
}

report() {
  junit_summary "${junits[@]}"
  local t3=$SECONDS hits=$((hits1 - hits0)) misses=$((misses1 - misses0))
  echo "time: set-up $((t1 - t0)) s, build $((t2 - t1)) s, tests $((t3 - t2)) s, in all $((t3 - t0)) s"
  if ((hits + misses > 0)); then
    awk -v h="$hits" -v m="$misses" 'BEGIN { printf "compiler cache: %.1f %% of %d compiles served from the cache (%d hits, %d compiled)\n", 100 * h / (h + m), h + m, h, m }'
  else
    echo "compiler cache: nothing was compiled"
  fi
}

cd "$build"
junits=()
junit_next() {
  local junit="$build/Testing/junit-${#junits[@]}.xml"
  rm -f "$junit"
  junits+=("$junit")
}
run() {
  junit_next
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --timeout 600 --output-junit "${junits[-1]}" "$@"
}
# The core's tests, those of the application's parts that make no window (tests/daw), the
# engine's and the brain's need no display: they run with DISPLAY naming a server that is not
# there, so that any of them that would make a window fails instead of passing on a display.
headless='core|daw|engine|brain'
run_headless() {
  junit_next
  env DISPLAY=127.0.0.1:999 ctest --output-on-failure --timeout 600 --output-junit "${junits[-1]}" -L "$headless" "$@"
}
status=0
if (($# > 0)); then
  run --parallel "${QUORVEL_JOBS:-$(nproc)}" "$@" || status=$?
  report
  exit "$status"
fi
# The JACK tests time audio between clients of a server that runs without real-time priority
# here: they run alone, after the others, so that no other test takes the cores from it. (The
# remote-control tests serve on free ports of their own, so they run beside the others.)
# The end-to-end test of the built program runs alone too: it plays its sound to a JACK server
# of its own. The toolbar's tooltip test moves the display's own pointer, and it and the
# transport key tests and the Engineer panel's paste and dictation keys need the keyboard focus
# of the display, so they also wait for a display nobody else uses; so do the chat apps' tests
# and the remote prompt's keys and clicks, whose clicks and keys go to the display's own pointer
# and keyboard, where another test's window may lie over the question they answer.
alone='Jack|AppMcpSwitch.ReturnAndSpaceDoNothing|AppMcpApps|AppEndToEnd|AppToolbarTips|AppTransportKeys|AppEngineerPanelFrame.PasteAndDictationKeys'
# A few of the headless tests wait on a thread rather than the cores (an idle worker's end, a
# stand-in brain's answer): two more of them than there are cores keep the cores busy meanwhile.
run_headless --parallel "${QUORVEL_JOBS:-$(($(nproc) + 2))}" -E "$alone" || status=$?
# Many of the others spend their time waiting (on a child program, a display, a server): two
# more of them than there are cores keep the cores busy meanwhile.
run --parallel "${QUORVEL_JOBS:-$(($(nproc) + 2))}" -E "$alone" -LE "$headless" || status=$?
clear_jack_db
run --parallel 1 -R "$alone" || status=$?
report
exit "$status"
