// Profile lines: environment switch with a test override, wall clock and time texts.
#include "calc/profile.h"

#include <cstdio>
#include <cstdlib>

#include "core/clock.h"

namespace quorvane::calc {
namespace {
// The innermost test override of the environment, if any.
const ScopedEnv* current_env = nullptr;
}  // namespace

// Scopes form a stack linked through `prev_`. The destructor puts back `prev_` whatever is
// current, so scopes must end in the reverse order of their making.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : prev_(current_env), name_(std::move(name)), value_(std::move(value)) {
  current_env = this;
}

ScopedEnv::~ScopedEnv() { current_env = prev_; }

std::optional<std::string> env_value(std::string_view name) {
  for (const ScopedEnv* s = current_env; s; s = s->prev_)
    if (s->name_ == name) return s->value_;
  const std::string key(name);
  const char* v = std::getenv(key.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

bool profile_enabled() { return env_value("QUORVANE_PROFILE").has_value(); }

void profile_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

double wall_ms() { return unix_now_ms().value_or(0.0); }

std::string ms_text(double ms) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", ms);
  return buf;
}

std::string duration_text(std::uint64_t nanos) {
  struct Unit {
    std::uint64_t size;
    int digits;
    const char* name;
  };
  static constexpr Unit units[] = {
      {1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "\u00B5s"}, {1, 0, "ns"}};
  for (const Unit& u : units) {
    // The last unit is taken even for 0 nanoseconds, which gives "0ns".
    if (nanos < u.size && u.size != 1) continue;
    std::string out = std::to_string(nanos / u.size);
    if (u.digits > 0) {
      std::string frac = std::to_string(nanos % u.size);
      // The remainder loses its leading zeros as a number, so they are put back: 1'050'000 ns
      // leaves 50000, padded to "050000", trimmed to "05", giving "1.05ms". A remainder is below
      // the unit's size, so it never has more than `digits` digits.
      frac.insert(0, static_cast<std::size_t>(u.digits) - frac.size(), '0');
      while (!frac.empty() && frac.back() == '0') frac.pop_back();
      if (!frac.empty()) out += "." + frac;
    }
    return out + u.name;
  }
  return "0ns";
}

}  // namespace quorvane::calc
