// Character lists, folding, length checks, option readers and the delimiter matcher of the
// text family.
#include "functions/text_shared.h"

#include <cmath>

#include "core/num.h"
#include "core/text.h"

namespace quorvane::text {
namespace {

// Supplies the shared groundwork of the text functions: conversion between UTF-8 and character
// lists, argument readers that turn bad numbers into error values, and delimiter matching.
// Positions are character indexes, so callers decode with chars first and encode with utf8 last.
// Delimiters read from a value go to find_matches, whose ranges split_by uses to cut the text;
// this relies on fold keeping the length of what it folds.
constexpr double two_pow_53 = 9'007'199'254'740'992.0;
// Far above the 32,767 characters a cell may hold, yet small enough that a capped start plus a
// capped count stays within 2e9.
constexpr double max_position = 1'000'000'000.0;

// Requires i <= text.size(), or the unsigned subtraction wraps.
bool occurs_at(std::u32string_view text, std::size_t i, std::u32string_view d) {
  return d.size() <= text.size() - i && text.compare(i, d.size(), d) == 0;
}

}  // namespace

Chars chars(std::string_view s) {
  Chars out;
  // A character takes at least one byte, so the byte count is enough room.
  out.reserve(s.size());
  for (char32_t c : CodePoints(s)) out.push_back(c);
  return out;
}

std::string utf8(std::u32string_view cs) {
  std::string out;
  out.reserve(cs.size());
  for (char32_t c : cs) utf8_append(out, c);
  return out;
}

Chars fold(std::u32string_view cs) {
  Chars out(cs);
  for (char32_t& c : out) {
    if (c < 0xC0) {
      if (c >= 'A' && c <= 'Z') c += 32;
      continue;
    }
    char32_t mapped[3];
    // Only the first mapped character is kept, so an index into the folded text is also an index
    // into the original. A result of 0 leaves the character as it is.
    if (lower_full(c, mapped) > 0) c = mapped[0];
  }
  return out;
}

FnResult check_len(std::string s) {
  // Only a text of more bytes than the limit can hold more characters than it.
  if (s.size() > max_chars && utf8_length(s) > max_chars) return Err{CellError::Value};
  return Value::text(std::move(s));
}

// A reference to a blank cell counts as supplied, while a directly passed Empty does not;
// substitute then replaces every occurrence.
bool omitted(Args args, std::size_t pos) {
  return pos >= args.size() || (args[pos].value.is_empty() && !args[pos].by_ref);
}

Result<std::int64_t, CellError> option(Args args, std::size_t pos) {
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  if (!std::isfinite(*x) || std::fabs(*x) > two_pow_53) return Err{CellError::Num};
  return saturating_cast<std::int64_t>(*x);
}

Result<std::size_t, CellError> count_arg(Args args, std::size_t pos, std::size_t def) {
  if (pos >= args.size()) return def;
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  // Tested before truncation, so -0.5 is an error and not a count of 0.
  if (std::isnan(*x) || *x < 0) return Err{CellError::Value};
  return saturating_cast<std::size_t>(std::fmin(*x, max_position));
}

Result<std::size_t, CellError> start_arg(Args args, std::size_t pos) {
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  // Rejecting everything below 1, 0.9 included, lets callers subtract 1 from the result without
  // wrapping.
  if (std::isnan(*x) || *x < 1) return Err{CellError::Value};
  return saturating_cast<std::size_t>(std::fmin(*x, max_position));
}

Result<Delims, CellError> delimiters(const Value& v) {
  Delims out;
  // A single value becomes a 1×1 array, so one loop serves both shapes. Empty texts are kept here;
  // find_matches and split_by pass over them.
  const auto arr = util::as_array(v);  // held: the loop must not outlive it
  for (const Value& e : arr->data()) {
    auto s = e.to_text();
    if (!s) return Err{s.error()};
    out.push_back(chars(*s));
  }
  return out;
}

std::vector<Match> find_matches(std::u32string_view text, const Delims& delims, bool case_insensitive) {
  Delims used;
  for (const Chars& d : delims)
    if (!d.empty()) used.push_back(case_insensitive ? fold(d) : d);
  std::vector<Match> out;
  if (used.empty()) {
    // "abc" gives four matches, 0 to 3, the end included.
    for (std::size_t i = 0; i <= text.size(); ++i) out.push_back({i, i});
    return out;
  }
  Chars folded;
  if (case_insensitive) {
    folded = fold(text);
    // The view now points into folded, which is declared outside this block so that it outlives
    // the loop below.
    text = folded;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t best = 0;
    for (const Chars& d : used)
      if (d.size() > best && occurs_at(text, i, d)) best = d.size();
    if (best == 0) {
      ++i;
      continue;
    }
    out.push_back({i, i + best});
    i += best;
  }
  return out;
}

std::vector<Chars> split_by(std::u32string_view text, const Delims& delims, bool case_insensitive) {
  bool any = false;
  for (const Chars& d : delims) any = any || !d.empty();
  // Without this return, find_matches would report an empty match at every position and cut "ab"
  // into "", "a", "b" and "".
  if (!any) return {Chars(text)};
  std::vector<Chars> pieces;
  std::size_t from = 0;
  for (const Match& m : find_matches(text, delims, case_insensitive)) {
    // Cut from the original text, so the pieces keep their case even when matching ignored it.
    // Adjacent matches give an empty piece: "a,,b" becomes "a", "" and "b".
    pieces.emplace_back(text.substr(from, m.start - from));
    from = m.end;
  }
  // The rest is added even when empty, so n matches always give n + 1 pieces and "a," ends with an
  // empty one.
  pieces.emplace_back(text.substr(from));
  return pieces;
}

// ---- identity ----

Value identity(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return util::finish(s.error());
  return util::finish(Value::text(std::move(*s)));
}

}  // namespace quorvane::text
