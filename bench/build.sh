# Sourced by the bench scripts. The benchmark programs are built in a build
# tree of their own (default <repo>/build-bench), configured once with the
# benchmarks switched on, so a benchmark never re-runs cmake on the build tree
# the tests use, never changes its options, and never relinks a program there
# that someone may be running. Later runs only ask make for their targets,
# which relinks nothing that is up to date.
#
# Sets: root, build, work. Environment (all optional):
#   KVX_BUILD_DIR   the benchmarks' build tree (default: <repo>/build-bench)
#   KVX_BENCH_DIR   work folder for samples and runs (default: <build>/bench-work)
#   JOBS            parallel jobs of a build (default: the number of cores)
#   KVX_BENCH_BUILT set by bench/run once it has built every benchmark target,
#                   so that the scripts it calls build nothing more

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KVX_BUILD_DIR:-$root/build-bench}
work=${KVX_BENCH_DIR:-$build/bench-work}

# Every target a bench script runs, built at once by bench/run.
bench_all_targets=(kvxtool kvxdata kvxbench_generate kvxbench_printphotos kvxbench_photomanager
    kvxbench_entrylist kvxbench_search kvxbench_editor kvxbench_printreport
    kvxbench_reportpasses kvxbench_dropbox kvxbench_settingsexchange)

# bench_build TARGET...: configures the tree once, then brings the targets up
# to date. A lock keeps two bench scripts from linking the same program at
# once (a program started while it is being linked is an empty file).
bench_build() {
    if [ "${KVX_BENCH_BUILT:-}" = 1 ]; then
        return 0
    fi
    mkdir -p "$build"
    (
        flock 9
        if [ ! -f "$build/CMakeCache.txt" ]; then
            cmake -S "$root" --preset release -B "$build" -DKVX_BUILD_BENCH=ON >/dev/null
        fi
        cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "$@" >/dev/null
    ) 9>"$build/.bench-build.lock"
}

# djpeg_ms SCALE FILE...: milliseconds that libjpeg-turbo's own djpeg takes to
# decode the files one after the other at SCALE (1/1 is a full decode; 1/2 to
# 1/8 the decoder's own steps), writing the pixels nowhere. The floor of
# anything that reads those photos. Debian: libjpeg-turbo-progs.
djpeg_ms() {
    local scale=$1 start end f
    shift
    if ! command -v djpeg >/dev/null; then
        echo "djpeg missing: apt-get install libjpeg-turbo-progs" >&2
        return 1
    fi
    start=$(date +%s%N)
    for f in "$@"; do
        djpeg -scale "$scale" -outfile /dev/null "$f"
    done
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# bench_median VALUE...: the median of the values (the lower middle one of an
# even count).
bench_median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
