// SaveBrowserPathList of 1, 10 and 100 entries on the current prefix's user registry; the list
// stored before is put back after each run, so the prefix stays as it was made.
#include <benchmark/benchmark.h>

#include <string>

#include "list/browser_list.h"
#include "vandrel.h"

namespace {

BrowserPathList stored_list() {
    BrowserPathList list;
    StoredPathReader reader;
    KString text;
    while (reader.Next(text)) list.push_back(static_cast<const char*>(text));
    return list;
}

void save(benchmark::State& state) {
    BrowserPathList original = stored_list();
    BrowserPathList list;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        list.push_back("C:\\Program Files\\Saved Browser " + std::to_string(i) + "\\Program\\netscape.exe");
    }
    for (auto _ : state) SaveBrowserPathList(list);
    if (stored_list() != list) state.SkipWithError("the list read back differs from the list saved");
    SaveBrowserPathList(original);
}

const bool registered = [] {
    for (int n : {1, 10, 100}) {
        benchmark::RegisterBenchmark("SaveBrowserPathList", save)->Arg(n)->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    return true;
}();

} // namespace
