// KString::Format of the library's three formats: value names, install sub keys, company-name blocks.
#include <benchmark/benchmark.h>

#include "vandrel.h"

namespace {

// Each case formats constant arguments into a new KString, so a pass includes its construction and
// destruction as well as the formatting.
void value_name(benchmark::State& state) {
    for (auto _ : state) {
        KString text;
        text.Format("Path%d", 42);
        benchmark::DoNotOptimize(text);
    }
}

void install_sub_key(benchmark::State& state) {
    for (auto _ : state) {
        KString text;
        // Gives "4.79 (en)\Main".
        text.Format("%s\\Main", "4.79 (en)");
        benchmark::DoNotOptimize(text);
    }
}

void company_name_block(benchmark::State& state) {
    for (auto _ : state) {
        KString text;
        // Both numbers are padded to four hexadecimal digits, giving
        // \StringFileInfo\040904b0\CompanyName.
        text.Format("\\StringFileInfo\\%04x%04x\\CompanyName", 0x0409u, 0x04b0u);
        benchmark::DoNotOptimize(text);
    }
}

const bool registered = [] {
    // No unit is set for these cases, so they are reported in the default, nanoseconds.
    benchmark::RegisterBenchmark("KString_Format/value_name", value_name)->UseRealTime();
    benchmark::RegisterBenchmark("KString_Format/install_sub_key", install_sub_key)->UseRealTime();
    benchmark::RegisterBenchmark("KString_Format/company_name_block", company_name_block)->UseRealTime();
    return true;
}();

} // namespace
