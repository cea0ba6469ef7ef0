// ListInstalledBrowsers, warm, on the current prefix: every call reads every source in both
// registry views, the install folders and each candidate's version resource and PE header.
#include <benchmark/benchmark.h>

#include "vandrel_browsers.h"

namespace {

void warm(benchmark::State& state) {
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto browsers = vandrel::ListInstalledBrowsers();
        entries = browsers.size();
        if (entries == 0) {
            state.SkipWithError("no browser found");
            break;
        }
    }
    state.counters["entries"] = static_cast<double>(entries);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("ListInstalledBrowsers/warm", warm)->Unit(benchmark::kMicrosecond)->UseRealTime();
    return true;
}();

} // namespace
