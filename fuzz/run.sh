#!/usr/bin/env bash
# fuzz/run.sh SECONDS [HARNESS...]: runs each libFuzzer harness (all of fuzz/*_fuzz.cpp when none
# is named) for SECONDS, then prints per harness the executions, the final coverage (cov, ft) and
# whether it found something. Exit status 1 when one did.
#
# It expects the clang build in build-fuzz:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTAVRIX_FUZZ=ON -DTAVRIX_SANITIZE=ON && cmake --build build-fuzz
# and makes it only when a harness program is missing (BUILD=1 brings it up to date first).
#
# Seeds: fuzz/corpus/<parser>/ and the files of the shared corpus (../shared/corpus, or
# TAVRIX_CORPUS; skipped when absent) of the harness's kind: objects for the object harnesses,
# .lws files for the scene harnesses, pictures of the harness's format for the picture ones.
# New inputs go to a work corpus outside the repository, WORK/<parser>/corpus (kept from run to
# run: RESET=1 starts it again), findings to WORK/<parser>/artifacts/, the log to WORK/<parser>/log.
#
# Environment: WORK (default ${TMPDIR:-/tmp}/tavrix-fuzz), JOBS (harnesses run at once, default
# 1), TIMEOUT (seconds one input may take, default 25), FUZZ_ARGS (more libFuzzer options),
# TAVRIX_FUZZ_MUTATOR=off (libFuzzer's byte mutations only: the harness's structure-aware
# mutator steps aside).
set -euo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
    echo "usage: fuzz/run.sh SECONDS [HARNESS...]   (e.g. fuzz/run.sh 600 lwo2 lws; JOBS=9 for parallel)" >&2
    exit 2
fi
seconds=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
work=${WORK:-${TMPDIR:-/tmp}/tavrix-fuzz}
jobs=${JOBS:-1}
timeout=${TIMEOUT:-25}
shared=${TAVRIX_CORPUS:-$root/../shared/corpus}

if [[ $# -gt 0 ]]; then
    harnesses=("$@")
else
    harnesses=()
    for source in "$root"/fuzz/*_fuzz.cpp; do
        name=$(basename "$source" .cpp)
        harnesses+=("${name%_fuzz}")
    done
fi

need_build=${BUILD:-0}
for parser in "${harnesses[@]}"; do
    if [[ ! -f $root/fuzz/${parser}_fuzz.cpp ]]; then
        echo "run.sh: no harness fuzz/${parser}_fuzz.cpp" >&2
        exit 2
    fi
    [[ -x $build/fuzz/${parser}_fuzz ]] || need_build=1
done
if [[ $need_build == 1 ]]; then
    if [[ ! -f $build/CMakeCache.txt ]]; then
        CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTAVRIX_FUZZ=ON -DTAVRIX_SANITIZE=ON
    fi
    targets=()
    for parser in "${harnesses[@]}"; do targets+=("${parser}_fuzz"); done
    cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
fi

# The shared corpus's files a harness is seeded with, one path a line.
shared_seeds() {
    local parser=$1
    [[ -d $shared ]] || return 0
    case $parser in
    lwo2 | lwo2_layer | lwo3 | lwob | subpatch | layer_list)
        # Objects by their form type: some are named without an extension.
        find "$shared" -type f -size -1000k -print0 | while IFS= read -r -d '' file; do
            case $(head -c 12 "$file" | tail -c 4 | tr -d '\0') in LWO2 | LWO3 | LWOB | LXOB) echo "$file" ;; esac
        done
        ;;
    lws | lws5) find "$shared" -type f -iname '*.lws' ;;
    tga) find "$shared" -type f -iname '*.tga' ;;
    jpeg) find "$shared" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) ;;
    stb_picture) find "$shared" -type f \( -iname '*.png' -o -iname '*.bmp' -o -iname '*.gif' -o -iname '*.psd' \) ;;
    ilbm) find "$shared" -type f \( -iname '*.iff' -o -iname '*.lbm' -o -iname '*.ilbm' \) ;;
    esac
}

# The harnesses whose input starts with a byte of their own (lwo2_layer: the layer, subpatch: the
# level) get that byte before each shared file: 0 (the first layer), 2 (level 2).
seed_prefix() {
    case $1 in
    lwo2_layer) printf '\0' ;;
    subpatch) printf '\2' ;;
    esac
}

prepare_seeds() {
    local parser=$1 seeds=$2 file count=0
    rm -rf "$seeds"
    mkdir -p "$seeds"
    cp "$root/fuzz/corpus/$parser"/* "$seeds"/ 2>/dev/null || true
    while IFS= read -r file; do
        count=$((count + 1))
        { seed_prefix "$parser"; cat "$file"; } >"$seeds/shared_${count}_$(basename "$file")"
    done < <(shared_seeds "$parser")
}

# One harness: its log and a summary line "parser execs seconds cov ft corpus result".
run_one() {
    set +e
    local parser=$1 dir=$work/$1
    [[ ${RESET:-0} == 1 ]] && rm -rf "$dir/corpus"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    prepare_seeds "$parser" "$dir/seeds"
    local start=$SECONDS status=0
    # The harnesses change to a folder of their own, so every path given is absolute.
    (cd "$dir" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$build/fuzz/${parser}_fuzz" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/" ${FUZZ_ARGS:-} "$dir/corpus" "$dir/seeds") >"$dir/log" 2>&1 || status=$?
    local elapsed=$((SECONDS - start))
    local execs cov ft corpus result=ok
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)
    corpus=$(find "$dir/corpus" -type f | wc -l)
    if [[ $status != 0 ]]; then
        local artifact
        artifact=$(sed -n 's/.*Test unit written to \(.*\)/\1/p' "$dir/log" | tail -1)
        result="FOUND(exit $status): ${artifact:-see $dir/log}"
    fi
    echo "$parser ${execs:-?} $elapsed ${cov:-?} ${ft:-?} $corpus $result" >"$dir/summary"
}

mkdir -p "$work"
echo "run.sh: ${#harnesses[@]} harnesses, $seconds s each, $jobs at once, work corpus in $work"
running=0
for parser in "${harnesses[@]}"; do
    run_one "$parser" &
    running=$((running + 1))
    if [[ $running -ge $jobs ]]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

found=0
printf '%-12s %12s %7s %7s %8s %7s  %s\n' harness execs seconds cov ft corpus result
for parser in "${harnesses[@]}"; do
    read -r name execs elapsed cov ft corpus result <"$work/$parser/summary"
    printf '%-12s %12s %7s %7s %8s %7s  %s\n' "$name" "$execs" "$elapsed" "$cov" "$ft" "$corpus" "$result"
    [[ $result == ok ]] || found=1
done
exit $found
