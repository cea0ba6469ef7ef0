// A small timing harness for the win32 build, where no Google Benchmark is at hand: the part
// of Google Benchmark's interface that the benchmarks use, with the same flags, case names and
// JSON output, timed by std::chrono::steady_clock (wall time).
#ifndef VANDREL_BENCH_HARNESS_BENCHMARK_H
#define VANDREL_BENCH_HARNESS_BENCHMARK_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

// Lets a case be written as a range-for loop over a State, whose iterators count the passes and
// work the clock. RegisterBenchmark returns a Benchmark whose setters each return the same object,
// so settings can be chained; the runner later reads them and builds a State for each run. The
// enum only selects the unit for reporting, as State itself keeps seconds.
enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

// A user counter: a plain number reported beside the time.
struct Counter {
    // The conversion from double is implicit so that a plain number can be assigned to an entry of
    // counters, and the default is needed by the map's operator[].
    Counter(double v = 0.0) : value(v) {}
    double value;
};

class State {
public:
    State(std::int64_t iterations, std::vector<std::int64_t> args);

    struct Value {
        ~Value() {} // user-provided: no unused-variable warning for "auto _"
    };
    class Iterator {
    public:
        Iterator(State* state, std::int64_t left) : state_(state), left_(left) {}
        Value operator*() const { return Value{}; }
        Iterator& operator++() { --left_; return *this; }
        // The range-for test ignores its operand and looks only at the passes left. The first test
        // that finds none stops the clock, so code after the loop is not timed; leaving by break
        // skips this step.
        bool operator!=(const Iterator&) {
            if (left_ > 0) return true;
            state_->Finish();
            return false;
        }
    private:
        State* state_;
        std::int64_t left_;
    };
    Iterator begin();
    Iterator end() { return Iterator(this, 0); }

    // Throws std::out_of_range if the case was registered without an argument.
    std::int64_t range(std::size_t index = 0) const { return args_.at(index); }
    std::int64_t iterations() const { return iterations_; }
    void PauseTiming();
    void ResumeTiming();
    void SkipWithError(const char* message);
    void SetLabel(const std::string& label) { label_ = label; }

    std::map<std::string, Counter> counters;

    // For the runner.
    double Seconds() const { return seconds_; }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Label() const { return label_; }

private:
    void Finish();

    std::int64_t iterations_;
    std::vector<std::int64_t> args_;
    std::chrono::steady_clock::time_point started_;
    bool running_ = false;
    double seconds_ = 0.0;
    std::string error_;
    std::string label_;
};

namespace internal {
class Benchmark {
public:
    Benchmark(std::string name, std::function<void(State&)> function);
    Benchmark* Arg(std::int64_t value);
    Benchmark* Unit(TimeUnit unit);
    // Changes nothing, because wall time is the only time measured here; it exists so that the
    // same chain compiles on both builds.
    Benchmark* UseRealTime() { return this; }
    Benchmark* Iterations(std::int64_t count);
    Benchmark* MinTime(double seconds);

    std::string name_;
    std::function<void(State&)> function_;
    // Each entry makes a separate case with one argument, unlike State's list, which holds the
    // arguments of one case.
    std::vector<std::int64_t> args_;
    TimeUnit unit_ = kNanosecond;
    // Zero means that the runner searches for a suitable count.
    std::int64_t fixed_iterations_ = 0;
    double min_time_ = 0.0;
};
} // namespace internal

internal::Benchmark* RegisterBenchmark(const char* name, std::function<void(State&)> function);

// The empty assembly claims to read the value, so the compiler has to compute it although nothing
// else uses it.
template <class T>
inline void DoNotOptimize(T const& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
// For a modifiable object the assembly also claims to change it, so later passes cannot rely on
// its known contents.
template <class T>
inline void DoNotOptimize(T& value) {
    asm volatile("" : "+r,m"(value) : : "memory");
}
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

void Initialize(int* argc, char** argv);
std::size_t RunSpecifiedBenchmarks();
void Shutdown();

} // namespace benchmark

// Two steps are needed: the outer macro expands __LINE__ before the inner one pastes, giving a
// name such as benchmark_42 that differs from line to line.
#define VANDREL_BENCH_CONCAT2(a, b) a##b
#define VANDREL_BENCH_CONCAT(a, b) VANDREL_BENCH_CONCAT2(a, b)
#define BENCHMARK(function)                                                                 \
    static ::benchmark::internal::Benchmark* VANDREL_BENCH_CONCAT(benchmark_, __LINE__) = \
        ::benchmark::RegisterBenchmark(#function, function)

#endif
