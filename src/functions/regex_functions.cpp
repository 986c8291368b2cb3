// REGEXTEST, REGEXEXTRACT and REGEXREPLACE.
#include <string>
#include <vector>

#include "core/text.h"
#include "functions/regex_text.h"
#include "functions/text_shared.h"

namespace quorvane::text {
namespace {

Value fail(CellError e) { return util::finish(e); }

// The text as the matcher sees it: ill-formed UTF-8 becomes U+FFFD first.
std::string subject_text(std::string s) { return utf8_valid(s) ? s : utf8_lossy(s); }

// case_sensitivity: 0 keeps case, 1 ignores it; read only when the call reaches `pos`.
Result<bool, CellError> ignore_case(Args args, std::size_t pos) {
  if (args.size() <= pos) return false;
  auto x = option(args, pos);
  if (!x) return Err{x.error()};
  if (*x != 0 && *x != 1) return Err{CellError::Value};
  return *x == 1;
}

// Reads `pattern` and `case_sensitivity` and compiles; every failure of the expression
// itself is #VALUE!.
Result<Regex, CellError> read_regex(Args args, std::size_t case_pos) {
  auto pattern = util::text(args, 1);
  if (!pattern) return Err{pattern.error()};
  auto ci = ignore_case(args, case_pos);
  if (!ci) return Err{ci.error()};
  auto re = Regex::build(*pattern, *ci);
  if (!re) return Err{CellError::Value};
  return std::move(*re);
}

Value piece(std::string_view s, std::size_t from, std::size_t to) {
  return Value::text(std::string(s.substr(from, to - from)));
}

}  // namespace

Value regextest(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  auto re = read_regex(args, 2);
  if (!re) return fail(re.error());
  const std::string subject = subject_text(std::move(*s));
  auto m = re->match_at(subject, 0);
  if (!m) return fail(CellError::Value);
  return Value::boolean(m->has_value());
}

Value regexextract(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  std::int64_t mode = 0;
  if (args.size() >= 3) {
    auto x = option(args, 2);
    if (!x) return fail(x.error());
    mode = *x;
  }
  auto re = read_regex(args, 3);
  if (!re) return fail(re.error());
  if (mode < 0 || mode > 2) return fail(CellError::Value);
  // Capturing groups are asked for of a pattern that has none: the pattern is refused before
  // any match is sought.
  if (mode == 2 && re->group_count() == 0) return fail(CellError::Value);
  const std::string subject = subject_text(std::move(*s));

  if (mode == 1) {
    auto all = re->all(subject, max_matches);
    if (!all) return fail(CellError::Value);
    if (all->empty()) return fail(CellError::NA);
    std::vector<Value> column;
    column.reserve(all->size());
    for (const RegexMatch& m : *all) column.push_back(piece(subject, m.start(), m.end()));
    const std::size_t rows = column.size();
    return util::finish(util::array_val(rows, 1, std::move(column)));
  }
  auto first = re->match_at(subject, 0);
  if (!first) return fail(CellError::Value);
  if (!*first) return fail(CellError::NA);
  const RegexMatch& m = **first;
  if (mode == 0) return util::finish(piece(subject, m.start(), m.end()));
  std::vector<Value> row;
  for (std::size_t g = 1; g < m.groups.size(); ++g)
    row.push_back(m.groups[g] ? piece(subject, m.groups[g]->first, m.groups[g]->second) : Value::text(""));
  const std::size_t cols = row.size();
  return util::finish(util::array_val(1, cols, std::move(row)));
}

Value regexreplace(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  auto replacement = util::text(args, 2);
  if (!replacement) return fail(replacement.error());
  std::int64_t occurrence = 0;
  if (args.size() >= 4) {
    auto x = option(args, 3);
    if (!x) return fail(x.error());
    occurrence = *x;
  }
  auto re = read_regex(args, 4);
  if (!re) return fail(re.error());
  const std::string subject = subject_text(std::move(*s));
  const Template tmpl(*replacement, *re);

  // A text has at most one match per character boundary; a positive occurrence needs no more
  // matches than its number.
  std::size_t wanted = subject.size() + 1;
  if (occurrence > 0 && static_cast<std::uint64_t>(occurrence) < wanted) wanted = static_cast<std::size_t>(occurrence);
  auto all = re->all(subject, wanted);
  if (!all) return fail(CellError::Value);
  std::string out;
  if (occurrence == 0) {
    std::size_t from = 0;
    for (const RegexMatch& m : *all) {
      out.append(subject, from, m.start() - from);
      tmpl.expand(subject, m, out);
      from = m.end();
      // A text that long can only fail the length check.
      if (out.size() > max_join_bytes) return fail(CellError::Value);
    }
    out.append(subject, from);
    return util::finish(check_len(std::move(out)));
  }
  const auto count = static_cast<std::int64_t>(all->size());
  const std::int64_t index = occurrence > 0 ? occurrence - 1 : count + occurrence;
  if (index < 0 || index >= count) return Value::text(subject);
  const RegexMatch& m = (*all)[static_cast<std::size_t>(index)];
  out.assign(subject, 0, m.start());
  tmpl.expand(subject, m, out);
  out.append(subject, m.end());
  return util::finish(check_len(std::move(out)));
}

}  // namespace quorvane::text
