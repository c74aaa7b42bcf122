// A small stand-in for the part of Google Benchmark's interface that the
// benchmarks use, for builds where the library is not at hand. It times each
// registered benchmark for a fixed number of iterations (or enough to fill
// about half a second) and prints one line per run.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace benchmark {

// The order matters: Print uses these values as indexes into its tables of unit names and scales.
enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

// One run of a benchmark function. The range-for loop over it is the timed part: begin() starts
// the clock and the comparison that ends the loop stops it, so set-up before the loop and checks
// after it are not counted. A function that returns before its loop leaves seconds() at 0.
class State {
 public:
  State(int64_t arg, int64_t iterations) : arg_(arg), iterations_(iterations) {}

  // What the loop variable holds: nothing, and it may go unused.
  struct __attribute__((unused)) Value {};
  struct Iterator {
    State *state;
    int64_t left;
    // The clock stops when the loop ends.
    bool operator!=(const Iterator &) const {
      // The other iterator is ignored and the count alone decides: with 3 iterations the body runs
      // with left at 3, 2 and 1.
      if (left > 0)
        return true;
      state->Stop();
      return false;
    }
    void operator++() { --left; }
    Value operator*() const { return {}; }
  };
  Iterator begin() {
    start_ = Clock::now();
    return {this, iterations_};
  }
  Iterator end() { return {this, 0}; }

  // A run carries a single argument, so the index makes no difference.
  int64_t range(int = 0) const { return arg_; }
  int64_t iterations() const { return iterations_; }
  void PauseTiming() { paused_ = Clock::now(); }
  // Moving the start forward by the length of the pause takes it out of the result: started at 0,
  // paused at 2, resumed at 5 and stopped at 9, the start becomes 3 and the time 6.
  void ResumeTiming() { start_ += Clock::now() - paused_; }
  void SetComplexityN(int64_t) {}
  void SetItemsProcessed(int64_t) {}
  // This only records the message. The function must leave by itself, and Run then prints the
  // error in place of a time.
  void SkipWithError(const char *message) { error_ = message; }

  std::map<std::string, double> counters;
  double seconds() const { return seconds_; }
  const std::string &error() const { return error_; }

 private:
  using Clock = std::chrono::steady_clock;
  friend struct Iterator;
  void Stop() {
    if (!stopped_)
      seconds_ = std::chrono::duration<double>(Clock::now() - start_).count();
    stopped_ = true;
  }

  int64_t arg_;
  int64_t iterations_;
  Clock::time_point start_{};
  Clock::time_point paused_{};
  double seconds_ = 0;
  bool stopped_ = false;
  std::string error_;
};

class Benchmark {
 public:
  Benchmark(const char *name, void (*fn)(State &)) : name_(name), fn_(fn) {}
  Benchmark *Arg(int64_t arg) {
    args_.push_back(arg);
    return this;
  }
  Benchmark *Iterations(int64_t n) {
    iterations_ = n;
    return this;
  }
  Benchmark *Unit(TimeUnit unit) {
    unit_ = unit;
    return this;
  }
  Benchmark *Complexity(int = 0) { return this; }
  Benchmark *UseRealTime() { return this; }

  void Run(const char *filter) const {
    // Without arguments there is still one run, with 0, and its label gets no suffix.
    std::vector<int64_t> args = args_.empty() ? std::vector<int64_t>{0} : args_;
    for (int64_t arg : args) {
      std::string label = name_;
      if (!args_.empty())
        label += "/" + std::to_string(arg);
      if (!Matches(label, filter))
        continue;
      int64_t n = iterations_ ? iterations_ : 1;
      // Each attempt calls the whole function again with a fresh State, so set-up outside the
      // timed loop is repeated and has to bear that.
      for (;;) {
        State state(arg, n);
        fn_(state);
        if (!state.error().empty()) {
          std::printf("%-40s ERROR: %s\n", label.c_str(), state.error().c_str());
          break;
        }
        // A fixed iteration count is accepted after one attempt. Otherwise n grows until a run
        // passes half a second or n reaches 2^30, which ends the search for bodies that take
        // almost no time.
        if (iterations_ || state.seconds() > 0.5 || n >= (int64_t{1} << 30)) {
          Print(label, state, n);
          break;
        }
        // At 1 ms per iteration n goes 1, 10, 100, then doubles through 200 and 400 to 800, whose
        // 0.8 s is printed.
        n *= state.seconds() > 0.05 ? 2 : 10;
      }
    }
  }

 private:
  // A filter is a list of alternatives separated by '|', each matched as a
  // part of the name.
  static bool Matches(const std::string &label, const char *filter) {
    if (!filter || !*filter)
      return true;
    std::string alternatives = filter;
    size_t start = 0;
    for (;;) {
      size_t bar = alternatives.find('|', start);
      std::string part =
          alternatives.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      // An empty part is skipped because find would match it in every label; a stray '|' therefore
      // selects nothing extra.
      if (!part.empty() && label.find(part) != std::string::npos)
        return true;
      if (bar == std::string::npos)
        return false;
      start = bar + 1;
    }
  }

  void Print(const std::string &label, const State &state, int64_t n) const {
    static const char *units[] = {"ns", "us", "ms", "s"};
    static const double scale[] = {1e9, 1e6, 1e3, 1};
    double perIteration = state.seconds() / static_cast<double>(n) * scale[unit_];
    std::printf("%-40s %12.3f %s %10lld", label.c_str(), perIteration, units[unit_],
                static_cast<long long>(n));
    for (const auto &counter : state.counters)
      std::printf(" %s=%g", counter.first.c_str(), counter.second);
    std::printf("\n");
    std::fflush(stdout);
  }

  // The pointer is kept, not the text, so the name must outlive the object; BENCHMARK passes a
  // string literal.
  const char *name_;
  void (*fn_)(State &);
  std::vector<int64_t> args_;
  int64_t iterations_ = 0;
  TimeUnit unit_ = kNanosecond;
};

// A function-local static is built on first use, so it is ready for registrations made during
// static initialization, whatever the order of the source files. Holding the entries by unique_ptr
// keeps their addresses fixed while the vector grows, which the pointers returned by Register rely
// on.
inline std::vector<std::unique_ptr<Benchmark>> &Registered() {
  static std::vector<std::unique_ptr<Benchmark>> all;
  return all;
}

inline Benchmark *Register(const char *name, void (*fn)(State &)) {
  Registered().push_back(std::make_unique<Benchmark>(name, fn));
  return Registered().back().get();
}

inline const char *&Filter() {
  static const char *filter = nullptr;
  return filter;
}

inline void Initialize(int *argc, char **argv) {
  // 19 is the length of the option's text, so the filter points into argv just after the '='.
  // Other arguments are ignored, and the last filter given wins.
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0)
      Filter() = argv[i] + 19;
}

inline void RunSpecifiedBenchmarks() {
  std::printf("%-40s %15s %10s\n", "Benchmark", "Time", "Iterations");
  for (const auto &benchmark : Registered())
    benchmark->Run(Filter());
}

inline void Shutdown() {}

// The empty assembly claims to read value and to touch memory, so the compiler has to produce the
// value even though nothing else uses it.
template <class T>
inline void DoNotOptimize(const T &value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace benchmark

#define BENCHMARK_CONCAT_(a, b) a##b
// The extra level lets __LINE__ expand to its number before ## joins it; joined directly, the name
// would contain the word __LINE__ itself.
#define BENCHMARK_CONCAT(a, b) BENCHMARK_CONCAT_(a, b)
// The macro ends without a semicolon so that calls such as ->Arg(100) can follow it; each returns
// the same Benchmark pointer.
#define BENCHMARK(fn)                                                                  \
  static ::benchmark::Benchmark *BENCHMARK_CONCAT(benchmark_registration_, __LINE__) = \
      ::benchmark::Register(#fn, fn)
