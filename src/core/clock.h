// The UTC wall clock, replaceable in tests.
#pragma once

#include <optional>

namespace quorvane {

// Milliseconds since 1970-01-01 00:00 UTC, with the fraction of a millisecond kept;
// none when the clock reads a time before 1970.
std::optional<double> unix_now_ms();

// While alive, unix_now_ms answers `fixed` instead of reading the system clock
// (none stands for a clock set before 1970). Scopes nest; the innermost wins.
class ScopedClock {
 public:
  explicit ScopedClock(std::optional<double> fixed);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const ScopedClock* prev_;
  std::optional<double> fixed_;
  friend std::optional<double> unix_now_ms();
};

}  // namespace quorvane
