// CONCATENATE, CONCAT, TEXTJOIN, TEXTSPLIT, TEXTBEFORE and TEXTAFTER.
#include <algorithm>
#include <string>
#include <vector>

#include "core/num.h"
#include "functions/text_shared.h"

namespace quorvane::text {
namespace {

// Appends one piece; false once the text is past the point where it can only be too long.
bool append_piece(std::string& out, const std::string& piece) {
  out += piece;
  return out.size() <= max_join_bytes;
}

Value join_values(Args args, bool whole_arrays) {
  std::string out;
  for (const Arg& a : args) {
    if (whole_arrays && a.value.is_array()) {
      for (const Value& e : a.value.as_array().data()) {
        auto s = e.to_text();
        if (!s) return util::finish(s.error());
        if (!append_piece(out, *s)) return util::finish(CellError::Value);
      }
      continue;
    }
    auto s = a.value.scalar().to_text();
    if (!s) return util::finish(s.error());
    if (!append_piece(out, *s)) return util::finish(CellError::Value);
  }
  return util::finish(check_len(std::move(out)));
}

Value text_before_after(Args args, bool before) {
  auto s = util::text(args, 0);
  if (!s) return util::finish(s.error());
  auto delims = delimiters(util::value_at(args, 1));
  if (!delims) return util::finish(delims.error());
  // The instance as given: a negative one counts back from the last match before it is cut to
  // a whole position, so -1.2 of two matches lands on the first (0.8 cut to 0).
  double given_instance = 1;
  std::int64_t instance = 1;
  if (args.size() >= 3) {
    auto x = option(args, 2);
    if (!x) return util::finish(x.error());
    instance = *x;
    given_instance = *util::num(args, 2);  // read just above without fault
  }
  std::int64_t mode = 0;
  if (args.size() >= 4) {
    auto x = option(args, 3);
    if (!x) return util::finish(x.error());
    mode = *x;
  }
  // match_end is a flag: 0 or 1 (TRUE or FALSE), any other number is refused.
  std::int64_t match_end = 0;
  if (args.size() >= 5) {
    auto x = option(args, 4);
    if (!x) return util::finish(x.error());
    match_end = *x;
  }

  Chars cs = chars(*s);
  const auto length = static_cast<std::int64_t>(std::max<std::size_t>(cs.size(), 1));
  if (instance == 0 || (mode != 0 && mode != 1) || (match_end != 0 && match_end != 1))
    return util::finish(CellError::Value);
  if (instance > length || instance < -length) return util::finish(CellError::Value);
  // A delimiter that cannot fit in the text is never found, and if_not_found does not answer
  // for it: without an instance the call is #N/A; an instance given asks for an occurrence the
  // text has no room for, which is out of range like an instance beyond its length (#VALUE!).
  if (!delims->empty() && std::all_of(delims->begin(), delims->end(), [&](const Chars& d) {
        return static_cast<std::int64_t>(d.size()) > length;
      }))
    return util::finish(args.size() >= 3 ? CellError::Value : CellError::NA);

  std::vector<Match> matches = find_matches(cs, *delims, mode == 1);
  if (match_end == 1) {
    // The edge of the text counts as one more delimiter on the side being counted from.
    if (instance > 0 && (matches.empty() || matches.back().start != cs.size()))
      matches.push_back({cs.size(), cs.size()});
    if (instance < 0 && (matches.empty() || matches.front().start != 0)) matches.insert(matches.begin(), {0, 0});
  }
  const auto count = static_cast<std::int64_t>(matches.size());
  const std::int64_t index =
      instance > 0 ? instance - 1 : saturating_cast<std::int64_t>(static_cast<double>(count) + given_instance);
  if (index < 0 || index >= count) {
    if (args.size() >= 6) {
      // An empty cell given as if_not_found answers with the empty text, not the 0 an empty
      // result would show.
      Value fallback = util::value_at(args, 5).scalar();
      if (fallback.is_empty() && args[5].by_ref) return Value::text("");
      return fallback;
    }
    return util::finish(CellError::NA);
  }
  const Match& m = matches[static_cast<std::size_t>(index)];
  std::u32string_view v(cs);
  return util::finish(check_len(utf8(before ? v.substr(0, m.start) : v.substr(m.end))));
}

}  // namespace

Value concatenate(Args args, Ctx&) { return join_values(args, false); }

Value concat(Args args, Ctx&) { return join_values(args, true); }

Value textjoin(Args args, Ctx&) {
  std::vector<std::string> delims;
  const auto delim_values = util::as_array(util::value_at(args, 0));
  for (const Value& e : delim_values->data()) {
    auto s = e.to_text();
    if (!s) return util::finish(s.error());
    delims.push_back(std::move(*s));
  }
  auto ignore_empty = util::boolean(args, 1);
  if (!ignore_empty) return util::finish(ignore_empty.error());
  std::string out;
  std::size_t kept = 0;
  for (std::size_t pos = 2; pos < args.size(); ++pos) {
    const auto items = util::as_array(args[pos].value);
    for (const Value& e : items->data()) {
      auto s = e.to_text();
      if (!s) return util::finish(s.error());
      if (*ignore_empty && s->empty()) continue;
      if (kept > 0 && !delims.empty() && !append_piece(out, delims[(kept - 1) % delims.size()]))
        return util::finish(CellError::Value);
      if (!append_piece(out, *s)) return util::finish(CellError::Value);
      ++kept;
    }
  }
  return util::finish(check_len(std::move(out)));
}

Value textsplit(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return util::finish(s.error());
  Delims cols;
  if (!omitted(args, 1)) {
    auto d = delimiters(args[1].value);
    if (!d) return util::finish(d.error());
    cols = std::move(*d);
  }
  Delims rows;
  if (args.size() >= 3 && !omitted(args, 2)) {
    auto d = delimiters(args[2].value);
    if (!d) return util::finish(d.error());
    rows = std::move(*d);
  }
  auto non_empty = [](const Delims& ds) {
    return std::any_of(ds.begin(), ds.end(), [](const Chars& d) { return !d.empty(); });
  };
  if (!non_empty(cols) && !non_empty(rows)) return util::finish(CellError::Value);
  auto ignore_empty = util::opt_bool(args, 3, false);
  if (!ignore_empty) return util::finish(ignore_empty.error());
  std::int64_t mode = 0;
  if (args.size() >= 5) {
    auto x = option(args, 4);
    if (!x) return util::finish(x.error());
    mode = *x;
    if (mode != 0 && mode != 1) return util::finish(CellError::Value);
  }
  Value pad = Value::error(CellError::NA);
  if (args.size() >= 6 && !omitted(args, 5)) pad = args[5].value.scalar();

  const bool fold_case = mode == 1;
  std::vector<std::vector<Chars>> kept;
  std::size_t width = 1;
  for (Chars& row : split_by(chars(*s), rows, fold_case)) {
    if (*ignore_empty && row.empty()) continue;
    std::vector<Chars> cells = split_by(row, cols, fold_case);
    if (*ignore_empty) {
      std::erase_if(cells, [](const Chars& c) { return c.empty(); });
      if (cells.empty()) continue;
    }
    width = std::max(width, cells.size());
    kept.push_back(std::move(cells));
  }
  if (kept.empty()) return util::finish(CellError::Calc);
  if (kept.size() > util::max_array_cells / width) return util::finish(CellError::Num);
  std::vector<Value> values;
  values.reserve(kept.size() * width);
  for (const auto& cells : kept) {
    for (const Chars& c : cells) values.push_back(Value::text(utf8(c)));
    for (std::size_t i = cells.size(); i < width; ++i) values.push_back(pad);
  }
  return util::finish(util::array_val(kept.size(), width, std::move(values)));
}

Value textbefore(Args args, Ctx&) { return text_before_after(args, true); }

Value textafter(Args args, Ctx&) { return text_before_after(args, false); }

}  // namespace quorvane::text
