// Number-format codes: parsed, then every kind of value rendered through them in both date
// systems. The first eight bytes (when there are that many) are the number's bit pattern.
#include <cstring>

#include "core/value.h"
#include "fuzz/fuzz_target.h"
#include "numfmt/format.h"
#include "numfmt/number_format.h"

QV_FUZZ_TARGET(numfmt) {
  double x = 1234.5678;
  if (bytes.size() >= sizeof x) {
    std::memcpy(&x, bytes.data(), sizeof x);
    bytes.remove_prefix(sizeof x);
  }
  const auto format = quorvane::NumberFormat::parse(bytes);
  for (auto sys : {quorvane::DateSystem::D1900, quorvane::DateSystem::D1904}) {
    (void)quorvane::format_value(quorvane::Value::number(x), format, sys);
    (void)quorvane::format_value(quorvane::Value::number(-x), format, sys);
    (void)quorvane::format_value(quorvane::Value::text(std::string_view("text")), format, sys);
    (void)quorvane::format_value(quorvane::Value::boolean(true), format, sys);
    (void)quorvane::format_value(quorvane::Value::empty(), format, sys);
    (void)quorvane::text_function(quorvane::Value::number(x), bytes, sys);
  }
}
