// GetBrowserVersion on a Netscape 7.1 executable of 100 KB and of 20 MB.
#include <benchmark/benchmark.h>

#include "support/fixtures.h"
#include "vandrel.h"

namespace {

// Both cases run this one loop and differ only in the size they ask for, so comparing them shows
// how the cost depends on file size. The file is obtained before the loop and stays untimed.
void identify(benchmark::State& state, std::size_t size) {
    const std::string& path = vandrel::bench::VersionFileOfSize(size).path;
    for (auto _ : state) {
        const BROWSER kind = GetBrowserVersion(path.c_str(), nullptr);
        // A wrong answer ends the case, so no time is reported for a failed identification.
        if (kind != BROWSER_NS_7) {
            state.SkipWithError("not identified as Netscape 7");
            break;
        }
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("GetBrowserVersion/100KB", [](benchmark::State& s) { identify(s, 100 * 1024); })
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("GetBrowserVersion/20MB", [](benchmark::State& s) { identify(s, 20 * 1024 * 1024); })
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    return true;
}();

} // namespace
