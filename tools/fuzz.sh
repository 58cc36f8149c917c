#!/usr/bin/env bash
# Builds the fuzzing tree (build-fuzz/: clang, libFuzzer, AddressSanitizer and UBSan) and runs
# each harness for the given time:
#
#   tools/fuzz.sh [seconds] [names...]     (default 60 s each, every harness)
#
# Each harness starts from its seeds (fuzz/corpus/<name>/) and the work corpus of earlier runs
# (build-fuzz/corpus-work/<name>/, where new coverage is kept; never in the tree). A crash,
# hang (past 10 s) or memory blow-up (past the limit below) is copied into fuzz/crashes/<name>/
# with a report line naming the sanitizer's verdict and the top of its stack; the test command
# replays that folder from then on. QUORVEL_FUZZ_PARALLEL=N runs N harnesses at once;
# QUORVEL_FUZZ_RSS_MB sets the memory each harness may use before its input counts as a
# blow-up (2048 unless set; lower it when many run at once on a machine doing other work);
# QUORVEL_JOBS sets the build's parallel jobs. On a fresh machine it installs what it needs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${QUORVEL_JOBS:-$(nproc)}"
parallel="${QUORVEL_FUZZ_PARALLEL:-1}"
rss_mb="${QUORVEL_FUZZ_RSS_MB:-2048}"

seconds=60
if (($# > 0)) && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi

all=(edit_xml edit_binary dawproject_archive dawproject_xml preset sample_pack_manifest keymap
     prefs ui_state chat_session brain_line mcp_head mcp_chunked mcp_jsonrpc oauth_form osc
     wav_aiff mp3 flac_ogg json)
names=("$@")
((${#names[@]} > 0)) || names=("${all[@]}")
for n in "${names[@]}"; do
  [[ " ${all[*]} " == *" $n "* ]] || { echo "no harness named '$n' (harnesses: ${all[*]})" >&2; exit 2; }
done

# The longest input each harness is given: past the sizes at which each parser once failed
# (a 90 KB edit, a 190 KB archive, a 1 MB request is refused by the server's own limit).
max_len_of() {
  case "$1" in
    dawproject_archive) echo 262144 ;;
    edit_xml|dawproject_xml|mcp_jsonrpc|json) echo 131072 ;;
    prefs|ui_state|oauth_form) echo 16384 ;;
    osc) echo 8192 ;;
    mcp_head) echo 32768 ;;
    *) echo 65536 ;;
  esac
}

# What the fuzzing tree needs beyond the normal build's packages: clang and its runtimes
# (libFuzzer and the sanitizers).
QUORVEL_SETUP_NO_MCP_CLIENT=1 "$root/tools/setup.sh"
fuzz_packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${fuzz_packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQUORVEL_FUZZ=ON
fi
targets=()
for n in "${names[@]}"; do targets+=("quorvel_fuzz_$n"); done
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# A sanitizer report ends the input's run (and is a finding), never only a printed line.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$root/fuzz/ubsan.supp}"
export TMPDIR="$build/fuzz-tmp"
mkdir -p "$TMPDIR"

program_of() { find "$build/fuzz" -maxdepth 2 -type f -name "quorvel_fuzz_$1" -perm -u+x | head -n 1; }

# What a finding does when run alone: the sanitizer's or the entry's own verdict and the top
# three frames of the project's code and the framework's (the fuzzer's and the C library's
# frames left out).
verdict_of() {
  local out
  out="$(timeout 60 "$1" -timeout=10 -rss_limit_mb="$rss_mb" "$2" 2>&1 || true)"
  {
    grep -E '^fuzz: |^SUMMARY: |^==[0-9]+==ERROR: ' <<<"$out" | grep -v 'deadly signal' | head -n 2
    grep -E '^    #[0-9]+ ' <<<"$out" \
      | grep -vE ' in (fuzzer::|__sanitizer|__asan|__ubsan|__interceptor|__libc|__pthread|raise|abort|gsignal|_start|main )|libc\.so|LLVMFuzzerTestOneInput' \
      | head -n 3 | sed -E 's/^ +#[0-9]+ 0x[0-9a-f]+ in //; s/ \(BuildId.*//'
  } | tr -s ' ' | paste -sd '|' || true
}

run_one() {
  # A harness's run and its report go on whatever one of their steps answers.
  set +e +o pipefail
  local name="$1" program work artifacts log
  program="$(program_of "$name")"
  work="$build/corpus-work/$name"
  artifacts="$build/artifacts/$name"
  log="$build/logs/$name.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  rm -f "$artifacts"/*

  # Fork mode: a crash, hang or blow-up is saved and the run goes on to the next.
  "$program" "$work" "$root/fuzz/corpus/$name" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len="$(max_len_of "$name")" -timeout=10 -rss_limit_mb="$rss_mb" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1 || true

  # The findings, each with the verdict and the stack's top from a run of it alone.
  local found=0 report="$build/logs/$name.findings"
  : >"$report"
  for f in "$artifacts"/crash-* "$artifacts"/timeout-* "$artifacts"/oom-* "$artifacts"/leak-*; do
    [[ -f "$f" ]] || continue
    found=$((found + 1))
    mkdir -p "$root/fuzz/crashes/$name"
    cp "$f" "$root/fuzz/crashes/$name/"
    local verdict
    verdict="$(verdict_of "$program" "$f")"
    echo "finding: fuzz/crashes/$name/$(basename "$f") ($(stat -c %s "$f") bytes): ${verdict:-no report when run alone}" >>"$report"
  done

  # Figures from the last status line of fork mode:
  # "#<execs>: cov: <edges> ft: <features> corp: <files> exec/s <n> ... time: <s>s".
  local status execs cov ft corp rate took
  status="$(grep -E '^#[0-9]+: cov: ' "$log" | tail -n 1 || true)"
  execs="$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$status")"
  cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$status")"
  ft="$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$status")"
  corp="$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$status")"
  rate="$(sed -nE 's/.* exec\/s:? ([0-9]+).*/\1/p' <<<"$status")"
  took="$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$status")"
  printf '%-22s executions %-10s exec/s %-6s edges %-7s features %-7s corpus %-6s time %5ss  findings %s\n' \
    "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${took:-?}" "$found" \
    >"$build/logs/$name.figures"
}

running=0
for n in "${names[@]}"; do
  run_one "$n" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

echo
for n in "${names[@]}"; do
  cat "$build/logs/$n.figures"
done
for n in "${names[@]}"; do
  cat "$build/logs/$n.findings"
done
