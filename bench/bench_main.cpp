// The benchmarks' executable: every case registers itself; the command line chooses (filter,
// repetitions, JSON output) as Google Benchmark's flags do, on both builds.
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
