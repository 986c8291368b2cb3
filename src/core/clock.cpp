// The UTC wall clock over std::chrono::system_clock, with a test override.
#include "core/clock.h"

#include <chrono>

namespace quorvane {
namespace {
// The one piece of mutable process state here: the innermost test override, if any.
const ScopedClock* current_override = nullptr;
}  // namespace

ScopedClock::ScopedClock(std::optional<double> fixed) : prev_(current_override), fixed_(fixed) {
  current_override = this;
}

ScopedClock::~ScopedClock() { current_override = prev_; }

std::optional<double> unix_now_ms() {
  if (current_override) return current_override->fixed_;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  if (ns < 0) return std::nullopt;
  long long secs = ns / 1'000'000'000;
  long long rest = ns % 1'000'000'000;
  return (static_cast<double>(secs) + static_cast<double>(rest) / 1e9) * 1000.0;
}

}  // namespace quorvane
