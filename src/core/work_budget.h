// The budget one request's work runs under: a time limit, a stop that another thread may ask
// for, a share of time for regular expressions, and the process-wide memory budget.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace quorvane {

// Why work stopped before its end.
enum class StopReason : std::uint8_t { None, Time, Cancelled, Memory, Regex };

class WorkBudget {
 public:
  // Default time limits: a one-shot command's and an MCP tool call's.
  static constexpr double default_seconds = 120;
  // Regular expressions of one request together get at most this much time.
  static constexpr double regex_seconds = 10;

  // `max_seconds` 0 (or less, or not finite): no time limit.
  explicit WorkBudget(double max_seconds = default_seconds);
  WorkBudget(const WorkBudget&) = delete;
  WorkBudget& operator=(const WorkBudget&) = delete;

  // Asks the work to stop; safe from any thread.
  void cancel() { cancel_.store(true, std::memory_order_relaxed); }
  // Stops the work for `why` (the first reason recorded stays).
  void stop(StopReason why);
  StopReason stopped() const { return stopped_.load(std::memory_order_relaxed); }
  // Reads the clock and the stop request; true when the work must stop.
  bool check();

  double max_seconds() const { return max_seconds_; }
  double elapsed_seconds() const;
  // Adds time spent in regular expressions; stops the work once their share is used.
  void add_regex_time(std::int64_t ns);

  // "WHAT stopped after N s: why", WHAT naming the work the stop met ("calculation", "reading",
  // "the PDF export"; see work::Doing); none when the work was not stopped.
  std::string stop_message() const;

 private:
  double max_seconds_;
  std::int64_t start_ns_;
  std::int64_t deadline_ns_;  // 0: none
  std::int64_t regex_ns_ = 0;
  std::atomic<bool> cancel_{false};
  std::atomic<StopReason> stopped_{StopReason::None};
  std::atomic<const char*> what_{nullptr};  // what the work was doing when it stopped
  std::atomic<std::int64_t> stopped_ns_{0};  // when it stopped
};

// Monotonic nanoseconds.
std::int64_t monotonic_ns();

namespace work {

// Steps between two looks at the clock: a few microseconds of evaluation.
inline constexpr std::uint32_t check_every = 4096;
// The least time between two looks at the heap from those checks (a millisecond).
inline constexpr std::int64_t heap_look_ns = 1'000'000;

// The calling thread's budget, or null; and the steps left before its next check.
extern constinit thread_local WorkBudget* current;
extern constinit thread_local std::uint32_t countdown;

// Looks at the clock and the stop request, and at the heap against the memory budget when a
// millisecond has passed since the last such look.
bool check_now();

// One step of evaluation: true when the work must stop. Once stopped, every step says so.
inline bool step() {
  if (--countdown != 0) return false;
  return check_now();
}

// True when the calling thread's work was stopped.
inline bool stopped() { return current && current->stopped() != StopReason::None; }

// What a stop says the work was doing when no Doing names it: the evaluator's calculation; and,
// for a stop met by a piece (below) outside any Doing, the edit whose phases the pieces are.
inline constexpr const char* calculation = "calculation";
inline constexpr const char* the_edit = "the edit";

// What the calling thread's work is doing, for the words of a stop: `calculation` unless a
// Doing says otherwise.
extern constinit thread_local const char* doing;

// While alive, the calling thread's work is `what` ("reading", "the PDF export", "the edit"), so
// that a stop meeting it says what stopped. Scopes nest; the innermost wins.
class Doing {
 public:
  explicit Doing(const char* what) : prev_(doing) { doing = what; }
  ~Doing() { doing = prev_; }
  Doing(const Doing&) = delete;
  Doing& operator=(const Doing&) = delete;

 private:
  const char* prev_;
};

// A look at every budget at once, for work that moves in large steps (a printed page, a block of
// records, a block of cells): the clock, a stop request and the heap against the memory budget.
// A look costs a few microseconds, so loops call it once per such step, never per cell. True
// when the work must stop; once stopped, every later look and step says so.
bool check_all();

// Large steps (rows, records, blocks of cells) between two looks at every budget.
inline constexpr std::uint64_t steps_per_look = 4096;

// Bytes of input that count as one step of a piece (below).
inline constexpr std::uint64_t bytes_per_step = 64;
// A piece of at least this many bytes is asked of the memory budget before it is made.
inline constexpr std::uint64_t large_piece = std::uint64_t{1} << 20;

bool look_before(std::uint64_t bytes);

// Before a step that makes `bytes` at once, whatever their number (a sheet's lists copied whole):
// asks the memory budget for them. False when they would pass it: the work is then stopped, and a
// stop outside any Doing is the edit's, as a piece's is.
bool room_for(std::uint64_t bytes);

// Before one piece of work whose cost its input decides (a formula rewritten or written to a file,
// a rule or a validation carried or read, a row sorted or written), `bytes` being the size of that
// input: counts it on the countdown of the evaluator's steps, one step per 64 bytes and at least
// one, and looks at every budget (check_all) when the countdown runs out; a piece of a megabyte
// or more is first asked of the memory budget, since what it makes is about as large. So a loop
// over many small pieces or a few huge ones looks about as often for each second of work.
// Between looks a piece costs one thread-local decrement: loops call it per item, even per cell.
// True when the work must stop; once stopped, every later piece says so. A stop it meets outside
// any Doing (a read and a save name themselves) is an edit's: "the edit stopped after".
inline bool piece(std::uint64_t bytes = 0) {
  const std::uint64_t steps = 1 + bytes / bytes_per_step;
  if (steps < countdown) {
    countdown -= static_cast<std::uint32_t>(steps);
    return false;
  }
  return look_before(bytes);
}

// The one counter of loops that look at every budget as they go: `step(n)` after each n steps,
// true once the work must stop. It looks (check_all) when `first` steps are done, then once per
// `every` steps; a `first` of 0 looks at the first step. `due(n)` counts alone, for a loop that
// looks its own way.
class Steps {
 public:
  explicit Steps(std::uint64_t every = steps_per_look, std::uint64_t first = 0) : every_(every), left_(first) {}

  bool due(std::uint64_t n = 1) {
    if (left_ > n) {
      left_ -= n;
      return false;
    }
    left_ = every_;
    return true;
  }
  bool step(std::uint64_t n = 1) { return due(n) && check_all(); }

 private:
  std::uint64_t every_;
  std::uint64_t left_;
};

}  // namespace work

// While alive, the calling thread's work runs under `budget` (scopes nest; the innermost wins).
class WorkScope {
 public:
  explicit WorkScope(WorkBudget& budget);
  ~WorkScope();
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;

 private:
  WorkBudget* prev_;
  std::uint32_t prev_countdown_;
};

// The process-wide memory budget: checked where input decides how much is allocated (arrays and
// texts built by formulas, parts of files), against what the heap holds.
namespace memory_budget {

// Sets the budget in bytes; 0 restores the default: half the machine's memory, but no more than
// three quarters of what the machine could give when the process started (others' work
// included), nor half an address-space limit.
void set_limit(std::uint64_t bytes);
std::uint64_t limit();
// Bytes the process holds now (its resident set).
std::uint64_t in_use();
// Whether what the process holds and `extra` bytes more pass the budget; memory the heap holds
// unused is given back to the system before the answer is yes.
bool over(std::uint64_t extra);
// Notes that `bytes` are about to be allocated for something input sized; false (and the calling
// thread's work stopped for Memory) when the heap would pass the budget. Cheap for small sizes:
// the heap is measured once per megabyte noted.
bool allow(std::uint64_t bytes);
// "the memory budget of N MB was reached"
std::string exceeded_text();
// Gives what the heap and the block pool hold unused back to the system, after work that made
// and dropped much (an edit refused at the budget), so that the work after it is measured by
// what is alive.
void release_unused();

}  // namespace memory_budget

}  // namespace quorvane
