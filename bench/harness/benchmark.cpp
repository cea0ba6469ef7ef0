// The win32 harness's runner: iterations grown until a run lasts the minimum time, then
// repeated; the median, mean and standard deviation of the repetitions are reported.
#include "benchmark/benchmark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>

namespace benchmark {
namespace {

// Keeps a list of registered cases and turns each into printed rows and JSON. Registration fills
// the list during static initialization, Initialize fills the shared options, and
// RunSpecifiedBenchmarks then expands, filters and runs the cases, so the three must happen in
// that order. For each run a new State is handed to the case's function, whose range-for loop
// starts and stops the clock through State's iterator. Shutdown empties the list at the end.
struct Options {
    std::string filter = ".";
    int repetitions = 1;
    double min_time = 0.5;
    std::string out;
    bool json_console = false;
    // Takes effect only with more than one repetition, since a single run has no aggregates to
    // report.
    bool aggregates_only = false;
    bool list = false;
};

Options options;

// A function-local static is created on first use, so cases registered by static initializers in
// other source files find it ready whatever order those run in. The elements are held by pointer
// so that the Benchmark addresses handed out stay valid when the vector grows.
std::vector<std::unique_ptr<internal::Benchmark>>& registry() {
    static std::vector<std::unique_ptr<internal::Benchmark>> benchmarks;
    return benchmarks;
}

bool take_flag(const char* arg, const char* name, std::string& value) {
    const std::size_t length = std::strlen(name);
    // The '=' must follow the name directly, which keeps flags with a common beginning apart:
    // "--benchmark_out_format=json" tested against "--benchmark_out" has '_' at index 15 and is
    // refused. On refusal value is left untouched.
    if (std::strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
    value = arg + length + 1;
    return true;
}

const char* unit_name(TimeUnit unit) {
    switch (unit) {
    case kNanosecond: return "ns";
    case kMicrosecond: return "us";
    case kMillisecond: return "ms";
    case kSecond: return "s";
    }
    return "ns";
}

// Units per second, the factor that turns seconds into the case's unit: 0.002 s in microseconds is
// 0.002 * 1e6 = 2000.
double unit_scale(TimeUnit unit) {
    switch (unit) {
    case kNanosecond: return 1e9;
    case kMicrosecond: return 1e6;
    case kMillisecond: return 1e3;
    case kSecond: return 1.0;
    }
    return 1e9;
}

std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            // Quotes and backslashes get a backslash in front, which matters for messages and
            // labels holding Windows paths.
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

struct Run {
    std::string name;        // the case name
    std::string report_name; // with the aggregate's suffix
    std::string run_type;    // "iteration" or "aggregate"
    std::string aggregate;
    std::int64_t iterations = 0;
    double time = 0.0;       // per iteration, in the case's unit
    TimeUnit unit = kNanosecond;
    std::map<std::string, Counter> counters;
    std::string error;
    std::string label;
};

std::string run_json(const Run& run, int repetitions) {
    std::ostringstream out;
    // Seventeen significant digits are enough to read a double back as exactly the same value.
    out.precision(17);
    out << "    {\n      \"name\": " << json_text(run.report_name) << ",\n      \"run_name\": " << json_text(run.name)
        << ",\n      \"run_type\": " << json_text(run.run_type) << ",\n      \"repetitions\": " << repetitions;
    if (!run.aggregate.empty()) out << ",\n      \"aggregate_name\": " << json_text(run.aggregate);
    if (!run.error.empty()) {
        out << ",\n      \"error_occurred\": true,\n      \"error_message\": " << json_text(run.error);
    }
    // Only wall time is measured, so the same figure fills both time fields.
    out << ",\n      \"iterations\": " << run.iterations << ",\n      \"real_time\": " << run.time
        << ",\n      \"cpu_time\": " << run.time << ",\n      \"time_unit\": \"" << unit_name(run.unit) << "\"";
    if (!run.label.empty()) out << ",\n      \"label\": " << json_text(run.label);
    for (const auto& counter : run.counters) out << ",\n      " << json_text(counter.first) << ": " << counter.second.value;
    out << "\n    }";
    return out.str();
}

// Joins the arguments to the name with slashes: "Floor/StatPath" with the argument 10 becomes
// "Floor/StatPath/10". Callers pass a copy that holds just one case's arguments.
std::string full_name(const internal::Benchmark& benchmark) {
    std::string name = benchmark.name_;
    for (std::int64_t arg : benchmark.args_) name += "/" + std::to_string(arg);
    return name;
}

// Runs one case: grows the iteration count until a run lasts the minimum time, then repeats.
std::vector<Run> run_case(const internal::Benchmark& benchmark, std::vector<std::int64_t> args) {
    // The registered object lists the arguments of all its cases, so a copy with this case's
    // arguments alone is used to build the name.
    internal::Benchmark named = benchmark;
    named.args_ = args;
    const std::string name = full_name(named);
    // A minimum time set on the case itself wins over the one from the command line.
    const double min_time = benchmark.min_time_ > 0 ? benchmark.min_time_ : options.min_time;
    std::int64_t iterations = benchmark.fixed_iterations_ > 0 ? benchmark.fixed_iterations_ : 1;
    std::vector<Run> runs;
    // Each call makes a fresh State, so time, counters and errors never carry over from one run to
    // the next. The reported time is per iteration: 0.7 s over 350 iterations is 0.002 s, or 2000
    // in microseconds. The raw seconds are returned too, because the growth loop compares the
    // whole run with the minimum time.
    auto one = [&](std::int64_t count) {
        State state(count, args);
        benchmark.function_(state);
        Run run;
        run.name = name;
        run.report_name = name;
        run.run_type = "iteration";
        run.iterations = count;
        run.unit = benchmark.unit_;
        run.time = state.Seconds() / static_cast<double>(count) * unit_scale(benchmark.unit_);
        run.counters = state.counters;
        run.error = state.Error();
        run.label = state.Label();
        return std::make_pair(run, state.Seconds());
    };
    // Cases with a fixed count skip the search and go straight to the repetitions.
    if (benchmark.fixed_iterations_ == 0) {
        for (;;) {
            auto [run, seconds] = one(iterations);
            if (!run.error.empty()) return {run};
            if (seconds >= min_time || iterations >= 1000000000) break;
            // The next count aims 40% beyond the minimum time, but grows by at least 1.5 and at
            // most 10 times. With a minimum of 0.5 s, 100 iterations in 0.2 s give 1.4 * 0.5 / 0.2
            // = 3.5, so 350 come next; 0.49 s would give about 1.43, raised to 1.5. A run too
            // short for the clock to register grows tenfold, which also avoids dividing by zero.
            const double grow = seconds <= 0 ? 10.0 : std::min(10.0, std::max(1.4 * min_time / seconds, 1.5));
            iterations = static_cast<std::int64_t>(std::ceil(static_cast<double>(iterations) * grow));
        }
    }
    // The runs made while searching for the count are dropped; the reported ones are measured
    // anew, all with the same count. A failing repetition replaces the whole result with its own
    // error entry.
    for (int r = 0; r < options.repetitions; ++r) {
        auto run = one(iterations).first;
        if (!run.error.empty()) return {run};
        runs.push_back(run);
    }
    if (options.repetitions > 1) {
        std::vector<double> times;
        for (const Run& run : runs) times.push_back(run.time);
        // The median needs sorted times. Sorting this separate vector leaves the runs themselves
        // in the order they were measured.
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        // An even number of repetitions averages the middle two: 1, 2, 3 and 10 give (2 + 3) / 2 =
        // 2.5.
        const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
        double mean = 0;
        for (double t : times) mean += t;
        mean /= static_cast<double>(n);
        double variance = 0;
        for (double t : times) variance += (t - mean) * (t - mean);
        // This is the sample standard deviation. The enclosing test guarantees at least two times,
        // so n - 1 is never zero.
        const double stddev = std::sqrt(variance / static_cast<double>(n - 1));
        const std::map<std::string, Counter> counters = runs.back().counters;
        std::vector<Run> aggregates;
        for (auto [label, value] : {std::make_pair("mean", mean), std::make_pair("median", median),
                                    std::make_pair("stddev", stddev)}) {
            // Aggregates start as a copy of the first run to inherit its name, unit, iteration
            // count and label. Their counters are those of the last run, not averages.
            Run aggregate = runs.front();
            aggregate.report_name = name + "_" + label;
            aggregate.run_type = "aggregate";
            aggregate.aggregate = label;
            aggregate.time = value;
            aggregate.counters = counters;
            aggregates.push_back(aggregate);
        }
        if (options.aggregates_only) return aggregates;
        runs.insert(runs.end(), aggregates.begin(), aggregates.end());
    }
    return runs;
}

} // namespace

State::State(std::int64_t iterations, std::vector<std::int64_t> args)
    : iterations_(iterations), args_(std::move(args)) {}

State::Iterator State::begin() {
    running_ = true;
    started_ = std::chrono::steady_clock::now();
    // The iterator takes its own copy of the count. An error set before the loop therefore gives
    // zero passes, while one set inside the loop does not shorten it: the body has to break out
    // itself.
    return Iterator(this, error_.empty() ? iterations_ : 0);
}

// Does nothing to the time when the body has left the clock paused.
void State::Finish() {
    if (running_) PauseTiming();
}

void State::PauseTiming() {
    if (!running_) return;
    // Adds to the total, so the time is the sum of all stretches between a start or resume and the
    // next pause.
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    running_ = false;
}

void State::ResumeTiming() {
    if (running_) return;
    running_ = true;
    started_ = std::chrono::steady_clock::now();
}

void State::SkipWithError(const char* message) {
    // The error text doubles as the failure mark, so a null message is replaced by a non-empty
    // word.
    error_ = message != nullptr ? message : "error";
    iterations_ = 0;
}

namespace internal {
Benchmark::Benchmark(std::string name, std::function<void(State&)> function)
    : name_(std::move(name)), function_(std::move(function)) {}
Benchmark* Benchmark::Arg(std::int64_t value) {
    args_.push_back(value);
    return this;
}
Benchmark* Benchmark::Unit(TimeUnit unit) {
    unit_ = unit;
    return this;
}
Benchmark* Benchmark::Iterations(std::int64_t count) {
    fixed_iterations_ = count;
    return this;
}
Benchmark* Benchmark::MinTime(double seconds) {
    min_time_ = seconds;
    return this;
}
} // namespace internal

internal::Benchmark* RegisterBenchmark(const char* name, std::function<void(State&)> function) {
    registry().push_back(std::make_unique<internal::Benchmark>(name, std::move(function)));
    // The registry keeps ownership; the pointer is for chaining settings and is valid until
    // Shutdown clears the list.
    return registry().back().get();
}

void Initialize(int* argc, char** argv) {
    // Recognized flags are removed: the remaining arguments move up behind argv[0], and *argc
    // shrinks to match.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        std::string value;
        if (take_flag(argv[i], "--benchmark_filter", value)) {
            options.filter = value;
        } else if (take_flag(argv[i], "--benchmark_repetitions", value)) {
            // Text that is not a number reads as 0 and is raised to 1, so at least one repetition
            // runs.
            options.repetitions = std::max(1, std::atoi(value.c_str()));
        } else if (take_flag(argv[i], "--benchmark_min_time", value)) {
            options.min_time = std::atof(value.c_str()); // "0.05" or "0.05s"
        } else if (take_flag(argv[i], "--benchmark_out", value)) {
            options.out = value;
        } else if (take_flag(argv[i], "--benchmark_out_format", value)) {
            // JSON only.
        } else if (take_flag(argv[i], "--benchmark_format", value)) {
            options.json_console = value == "json";
        } else if (take_flag(argv[i], "--benchmark_report_aggregates_only", value)) {
            options.aggregates_only = value == "true" || value == "1";
        } else if (std::strcmp(argv[i], "--benchmark_list_tests") == 0 ||
                   take_flag(argv[i], "--benchmark_list_tests", value)) {
            // The bare flag leaves value empty and counts as true, the same as "=true"; other
            // values turn listing off.
            options.list = value.empty() || value == "true";
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
}

std::size_t RunSpecifiedBenchmarks() {
    // The pattern is searched for anywhere in the name, so "Save" picks every case containing it,
    // and the default "." matches any non-empty name. A malformed pattern throws here, before a
    // case has run.
    const std::regex filter(options.filter);
    std::vector<std::string> entries;
    std::size_t count = 0;
    for (const auto& benchmark : registry()) {
        // Arg() calls make one case each; a case without any runs once without arguments.
        std::vector<std::vector<std::int64_t>> cases;
        if (benchmark->args_.empty()) {
            cases.push_back({});
        } else {
            for (std::int64_t arg : benchmark->args_) cases.push_back({arg});
        }
        for (const auto& args : cases) {
            internal::Benchmark named = *benchmark;
            named.args_ = args;
            const std::string name = full_name(named);
            if (!std::regex_search(name, filter)) continue;
            ++count;
            if (options.list) {
                std::cout << name << '\n';
                continue;
            }
            for (const Run& run : run_case(*benchmark, args)) {
                entries.push_back(run_json(run, options.repetitions));
                // With JSON on the console the rows are held back, so standard output carries a
                // single JSON document.
                if (!options.json_console) {
                    std::printf("%-60s %14.3f %s %12lld%s%s\n", run.report_name.c_str(), run.time,
                                unit_name(run.unit), static_cast<long long>(run.iterations),
                                run.error.empty() ? "" : " ERROR: ", run.error.c_str());
                    std::fflush(stdout);
                }
            }
        }
    }
    // Listing returns before the output stage, so it writes no JSON, not even to the file named by
    // the output flag.
    if (options.list) return count;
    std::ostringstream json;
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
    json << "{\n  \"context\": {\n    \"date\": \"" << date
         << "\",\n    \"library_build_type\": \"release\",\n    \"harness\": \"vandrel win32 harness\"\n  },\n"
         << "  \"benchmarks\": [\n";
    // The comma goes after every entry but the last, as JSON allows no trailing comma.
    for (std::size_t i = 0; i < entries.size(); ++i) json << entries[i] << (i + 1 < entries.size() ? ",\n" : "\n");
    json << "  ]\n}\n";
    if (options.json_console) std::cout << json.str();
    if (!options.out.empty()) {
        std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
        out << json.str();
    }
    return count;
}

void Shutdown() { registry().clear(); }

} // namespace benchmark
