// Profile lines of the recalculation: the switch in the environment, and time texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::calc {

// The environment variable's value, none when it is not set; tests may replace the answer.
std::optional<std::string> env_value(std::string_view name);

// While alive, env_value answers `value` for `name` instead of reading the environment
// (none stands for an unset variable). Scopes nest; the innermost wins.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const ScopedEnv* prev_;
  std::string name_;
  std::optional<std::string> value_;
  friend std::optional<std::string> env_value(std::string_view name);
};

// QUORVANE_PROFILE is set, to any value, an empty one included; read anew at every call.
bool profile_enabled();
// Writes the line and a line feed to standard error.
void profile_line(std::string_view line);

// Milliseconds since 1970-01-01 UTC from the wall clock; 0 for a clock before 1970.
double wall_ms();
// Fixed notation with one digit after the point: "12.3".
std::string ms_text(double ms);
// A duration as a number and its unit: s from one second, else ms, µs or ns, whichever is the
// largest unit in which it is at least 1, every fraction digit down to the nanosecond with
// trailing zeros dropped ("1.5ms", "2s", "250ns").
std::string duration_text(std::uint64_t nanos);

}  // namespace quorvane::calc
