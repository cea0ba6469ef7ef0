// UpdateList on lists of 1 to 1,000 real browser files: a new browser (the whole list is
// walked, then the appended entry is taken off again) and the front entry (one entry walked).
#include <benchmark/benchmark.h>

#include "support/fixtures.h"
#include "vandrel.h"

namespace {

using vandrel::bench::CandidatePath;
using vandrel::bench::ListEntryPaths;

void offer_new(benchmark::State& state) {
    const auto& paths = ListEntryPaths(static_cast<std::size_t>(state.range(0)));
    BrowserPathList list(paths.begin(), paths.end());
    const KString candidate(CandidatePath().c_str());
    for (auto _ : state) {
        UpdateList(list, candidate);
        if (list.size() != paths.size() + 1) {
            state.SkipWithError("the new browser was not appended");
            break;
        }
        list.pop_back();
    }
}

void offer_front(benchmark::State& state) {
    const auto& paths = ListEntryPaths(static_cast<std::size_t>(state.range(0)));
    BrowserPathList list(paths.begin(), paths.end());
    const KString front(paths.front().c_str());
    for (auto _ : state) {
        UpdateList(list, front);
        if (list.size() != paths.size() || list.front() != paths.front()) {
            state.SkipWithError("the front entry did not stay in front");
            break;
        }
    }
}

const bool registered = [] {
    for (int n : {1, 10, 100, 1000}) {
        benchmark::RegisterBenchmark("UpdateList/new", offer_new)->Arg(n)->Unit(benchmark::kMicrosecond)->UseRealTime();
        benchmark::RegisterBenchmark("UpdateList/front", offer_front)->Arg(n)->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    return true;
}();

} // namespace
