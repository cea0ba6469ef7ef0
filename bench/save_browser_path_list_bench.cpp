// SaveBrowserPathList of 1, 10 and 100 entries on the current prefix's user registry; the list
// stored before is put back after each run, so the prefix stays as it was made. A save of the
// list the store already holds writes nothing, so the main case alternates two lists that
// differ in every entry; the "unchanged" case saves the stored list again.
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

BrowserPathList saved_list(std::int64_t entries, char variant) {
    BrowserPathList list;
    for (std::int64_t i = 0; i < entries; ++i) {
        list.push_back("C:\\Program Files\\Saved Browser " + std::to_string(i) + variant + "\\Program\\netscape.exe");
    }
    return list;
}

void save(benchmark::State& state, bool unchanged) {
    const BrowserPathList original = stored_list();
    BrowserPathList lists[2] = {saved_list(state.range(0), 'a'), saved_list(state.range(0), 'b')};
    SaveBrowserPathList(lists[0]);
    std::size_t next = 0;
    for (auto _ : state) {
        if (!unchanged) next = 1 - next;
        SaveBrowserPathList(lists[next]);
    }
    if (stored_list() != lists[next]) state.SkipWithError("the list read back differs from the list saved");
    BrowserPathList put_back = original;
    SaveBrowserPathList(put_back);
}

const bool registered = [] {
    for (int n : {1, 10, 100}) {
        benchmark::RegisterBenchmark("SaveBrowserPathList", [](benchmark::State& state) { save(state, false); })
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("SaveBrowserPathList/unchanged", [](benchmark::State& state) { save(state, true); })
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    return true;
}();

} // namespace
