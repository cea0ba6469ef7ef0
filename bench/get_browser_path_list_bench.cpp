// GetBrowserPathList, warm, on the current prefix (the sample or the realistic one): every call
// runs the five probes, reads the stored list and stores the result.
#include <benchmark/benchmark.h>

#include "vandrel.h"

namespace {

void warm(benchmark::State& state) {
    std::size_t entries = 0;
    for (auto _ : state) {
        BrowserPathList list;
        GetBrowserPathList(list);
        entries = list.size();
        if (entries == 0) {
            state.SkipWithError("no browser found");
            break;
        }
    }
    state.counters["entries"] = static_cast<double>(entries);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("GetBrowserPathList/warm", warm)->Unit(benchmark::kMicrosecond)->UseRealTime();
    return true;
}();

} // namespace
