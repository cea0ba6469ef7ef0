// One sample of a cold call: run as a fresh process per sample, it times the first
// GetBrowserPathList or ListInstalledBrowsers of the process (or, for the floor, reading the
// hive files once) with its own clock and prints one JSON line. "make" loads the realistic
// prefix into the current prefix.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "support/hives.h"
#include "support/scenario.h"
#include "support/world.h"
#include "vandrel.h"
#include "vandrel_browsers.h"

namespace {

// Does one job per process, picked by the first argument, and turns the result into an exit code.
// Three modes read the clock around a single call and print the elapsed microseconds with a count
// of what the call returned, while "make" prints no timing. The exit code is 0 on success, 1 when
// a call came back empty or threw a standard exception, and 2 for a missing or unknown argument.
int usage() {
    std::fprintf(stderr, "usage: vandrel_cold_bench list | browsers | read-hives | make [--hives DIR] [--pad-keys N]\n");
    return 2;
}

double micros_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    try {
        if (mode == "list") {
            BrowserPathList list;
            // The list is built before the clock starts, so its construction stays out of the
            // sample. Nothing earlier in main calls the library, which keeps this call the first
            // one.
            const auto start = std::chrono::steady_clock::now();
            GetBrowserPathList(list);
            const double elapsed = micros_since(start);
            std::printf("{\"real_time_us\": %.3f, \"entries\": %zu}\n", elapsed, list.size());
            // The line is printed even for an empty list; exit code 1 is what tells the caller
            // that the search found nothing.
            return list.empty() ? 1 : 0;
        }
        if (mode == "browsers") {
            const auto start = std::chrono::steady_clock::now();
            const auto browsers = vandrel::ListInstalledBrowsers();
            const double elapsed = micros_since(start);
            std::printf("{\"real_time_us\": %.3f, \"entries\": %zu}\n", elapsed, browsers.size());
            return browsers.empty() ? 1 : 0;
        }
        if (mode == "read-hives") {
            const auto prefix = vandrel::bench::PrefixFolder();
            // The folder is looked up before the clock starts, so the sample holds only the
            // reading.
            const auto start = std::chrono::steady_clock::now();
            const std::size_t bytes = vandrel::bench::ReadHivesOnce(prefix);
            const double elapsed = micros_since(start);
            std::printf("{\"real_time_us\": %.3f, \"bytes\": %zu}\n", elapsed, bytes);
            return bytes == 0 ? 1 : 0;
        }
        if (mode == "make") {
            std::string hives;
            int pad_keys = 0;
            // Options are flag and value pairs after the mode, so i moves by two and i + 1 must
            // stay below argc for the value to exist.
            for (int i = 2; i + 1 < argc; i += 2) {
                if (std::strcmp(argv[i], "--hives") == 0) {
                    hives = argv[i + 1];
                } else if (std::strcmp(argv[i], "--pad-keys") == 0) {
                    pad_keys = std::atoi(argv[i + 1]);
                } else {
                    return usage();
                }
            }
            vandrel::bench::LoadScenario(vandrel::bench::RealisticScenario(pad_keys), hives);
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vandrel_cold_bench: %s\n", error.what());
        return 1;
    }
    return usage();
}
