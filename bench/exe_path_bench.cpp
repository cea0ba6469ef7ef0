// GetShortExePath of quoted command lines that name a file four folders deep.
#include <benchmark/benchmark.h>

#include <string>

#include "support/exe_path.h"
#include "support/fixtures.h"

namespace {

// Each table entry pairs a case name with a function that wraps a path in one style of quoting,
// and one shared loop times the shortening of the result. Registration happens while static
// objects are initialized, before main runs.
struct CommandLine {
    const char* name;
    std::string (*make)(const std::string& path);
};

const CommandLine kCommandLines[] = {
    {"GetShortExePath/quoted_with_arguments", [](const std::string& p) { return "\"" + p + "\" -url \"%1\""; }},
    {"GetShortExePath/quoted_padded", [](const std::string& p) { return "\"  " + p + "  \" -nohome"; }},
    {"GetShortExePath/quoted_unclosed", [](const std::string& p) { return "\"" + p; }},
};

void shorten(benchmark::State& state, const CommandLine& command_line) {
    // The command line is built once, outside the timed loop, from the first listed path.
    const std::string text = command_line.make(vandrel::bench::ListEntryPaths(1).front());
    for (auto _ : state) {
        KString short_path = GetShortExePath(text.c_str());
        if (short_path.IsEmpty()) {
            state.SkipWithError("no short path");
            break;
        }
        benchmark::DoNotOptimize(short_path);
    }
}

const bool registered = [] {
    for (const CommandLine& command_line : kCommandLines) {
        // The lambda keeps a reference to the table entry, not a copy. This holds because the
        // table has static storage and outlives the registration loop.
        benchmark::RegisterBenchmark(command_line.name, [&command_line](benchmark::State& s) { shorten(s, command_line); })
            ->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    return true;
}();

} // namespace
