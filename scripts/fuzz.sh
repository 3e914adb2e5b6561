#!/usr/bin/env bash
# Runs the libFuzzer targets (tests/fuzz), building build/fuzz and the seed
# folders first when they are missing or stale.
#
#   scripts/fuzz.sh TARGET SECONDS [OPTION...]
#                                    fuzzes one target (FuzzCMaps or CMaps)
#                                    on one core for that long; further
#                                    libFuzzer options (-max_len=32768) pass on
#   scripts/fuzz.sh --seeds [BUILD]  runs every target once over its seeds,
#                                    making no new inputs; with BUILD, the
#                                    targets that build tree already holds
#                                    (test.sh replays them in build/test)
#   scripts/fuzz.sh --list           names the targets
#
# What a run finds goes to build/fuzz/findings/TARGET/, the inputs it adds to
# build/fuzz/corpus/TARGET/; the seeds stay as made. The inputs of faults
# found and mended, committed under tests/fuzz/findings/TARGET/, join the
# seeds of every run and replay. FUZZ_BUILD_JOBS sets the build's
# parallelism (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
# The targets, as tests/fuzz/CMakeLists.txt builds them.
mapfile -t targets < <(grep -E '^Fuzz[A-Za-z0-9]+$' tests/fuzz/targets.txt)
# Bounds every input's memory and time: exceeding either is a finding.
limits=(-rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=25)

# The committed findings of a target, when it has any: read straight from
# the source tree, so that one added since the seeds were made replays too.
findings_of() {
    [ -d "tests/fuzz/findings/$1" ] && echo "tests/fuzz/findings/$1"
    return 0
}

usage() {
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer option...] | --seeds [BUILD] | --list" >&2
    echo "targets: ${targets[*]}" >&2
    exit 2
}

# Runs started side by side (one per core) build one after another.
build_targets() {
    mkdir -p "$build"
    (
        flock 9
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQD_FUZZ=ON \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
        cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-3}" --target qd_fuzz_targets
    ) 9>"$build/.build-lock"
}

# The seeds are made once per build tree and list of targets (a new target
# remakes them); remove build/fuzz/seeds to remake them after the corpus or
# the script changed.
make_seeds() {
    (
        flock 9
        [ -f "$build/seeds/.complete" ] && [ "$(cat "$build/seeds/.complete")" = "${targets[*]}" ] && exit 0
        rm -rf "$build/seeds"
        if [ -d ../shared/corpus ]; then
            python3 tests/fuzz/make-seeds.py ../shared/corpus "$build/seeds"
        else
            echo "No corpus at ../shared/corpus: the targets run without seeds"
        fi
        for target in "${targets[@]}"; do mkdir -p "$build/seeds/$target"; done
        echo "${targets[*]}" >"$build/seeds/.complete"
    ) 9>"$build/.seeds-lock"
}

run_seeds() {
    local failed=0
    for target in "${targets[@]}"; do
        local log="$build/findings/$target-seeds.log"
        mkdir -p "$build/findings/$target"
        if "$build/bin/$target" -runs=0 "${limits[@]}" -artifact_prefix="$build/findings/$target/" \
            "$build/seeds/$target" $(findings_of "$target") >"$log" 2>&1; then
            echo "$target: $(find "$build/seeds/$target" $(findings_of "$target") -type f | wc -l) seeds, no fault"
        else
            echo "$target: FAILED on its seeds (log $log)"
            tail -n 40 "$log"
            failed=1
        fi
    done
    return $failed
}

fuzz_one() {
    local target=$1 seconds=$2
    shift 2
    [[ $target == Fuzz* ]] || target=Fuzz$target
    [[ " ${targets[*]} " == *" $target "* ]] || usage
    [[ $seconds =~ ^[0-9]+$ ]] || usage
    mkdir -p "$build/corpus/$target" "$build/findings/$target"
    "$build/bin/$target" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target/" "$@" "$build/corpus/$target" "$build/seeds/$target" \
        $(findings_of "$target")
}

case "${1:-}" in
    --list) printf '%s\n' "${targets[@]}" ;;
    --seeds)
        if [ $# -eq 2 ]; then
            build=$2
        else
            [ $# -eq 1 ] || usage
            build_targets
        fi
        make_seeds
        run_seeds
        ;;
    ''|-*) usage ;;
    *)
        [ $# -ge 2 ] || usage
        [[ " ${targets[*]} " == *" $1 "* || " ${targets[*]} " == *" Fuzz$1 "* ]] || usage
        build_targets
        make_seeds
        fuzz_one "$@"
        ;;
esac
