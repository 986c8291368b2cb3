// FIND, SEARCH and SUBSTITUTE: positions of one text in another and replacement of occurrences.
#include <cmath>
#include <string>

#include "core/num.h"
#include "functions/criteria.h"
#include "functions/text_shared.h"

namespace quorvane::text {
namespace {

// Finds one text inside another and replaces occurrences of it. The two position functions differ
// only in the Mode they hand to find_impl, which validates the start and then looks either
// literally over decoded characters or through criteria::wildcard_find. substitute works on UTF-8
// bytes instead, since it reports no positions, and either replaces one chosen occurrence or
// counts the matches, checks the final size and rebuilds the text. Failures come back as error
// values, and no state is kept between calls.
enum class Mode : bool { Exact, Wildcard };

Value find_impl(Args args, Mode mode) {
  auto needle = util::text(args, 0);
  if (!needle) return util::finish(needle.error());
  auto within = util::text(args, 1);
  if (!within) return util::finish(within.error());
  auto start = util::opt_num(args, 2, 1.0);
  if (!start) return util::finish(start.error());
  Chars hay = chars(*within);
  // The range is tested before truncation, so 0.9 fails, and so does 4.5 for "abc". A start one
  // past the end (4 for "abc") passes, which lets an empty needle match there. NaN needs its own
  // test because both comparisons are false for it.
  if (std::isnan(*start) || *start < 1 || *start > static_cast<double>(hay.size()) + 1)
    return util::finish(CellError::Value);
  const double first = std::trunc(*start);
  if (needle->empty()) return Value::number(first);
  // first is at least 1 here, so the subtraction cannot wrap.
  const auto from = saturating_cast<std::size_t>(first) - 1;
  if (mode == Mode::Wildcard) {
    auto pos = criteria::wildcard_find(*needle, *within, from);
    if (!pos) return util::finish(CellError::Value);
    return Value::number(static_cast<double>(*pos + 1));
  }
  Chars pat = chars(*needle);
  // Searching characters rather than bytes makes the result a character position: "b" in "éb" is
  // at 2, though its byte offset would give 3.
  const std::size_t at = std::u32string_view(hay).find(pat, from);
  if (at == std::u32string_view::npos) return util::finish(CellError::Value);
  return Value::number(static_cast<double>(at + 1));
}

// Counts without overlap, stepping as the replacement loop in substitute does: "aa" occurs twice
// in "aaaa". old must not be empty, or the search would never advance; substitute returns early in
// that case.
std::size_t count_occurrences(const std::string& s, const std::string& old) {
  std::size_t n = 0;
  for (std::size_t at = s.find(old); at != std::string::npos; at = s.find(old, at + old.size())) ++n;
  return n;
}

}  // namespace

Value find(Args args, Ctx&) { return find_impl(args, Mode::Exact); }

Value search(Args args, Ctx&) { return find_impl(args, Mode::Wildcard); }

Value substitute(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return util::finish(s.error());
  auto old = util::text(args, 1);
  if (!old) return util::finish(old.error());
  auto with = util::text(args, 2);
  if (!with) return util::finish(with.error());
  // This comes before the instance number is read, so an empty old text returns the input even
  // when that number is invalid.
  if (old->empty()) return Value::text(std::move(*s));
  // Occurrences are searched byte-wise: on well-formed UTF-8 a match of whole characters is a
  // match of their bytes, and vice versa.
  if (args.size() >= 4 && !omitted(args, 3)) {
    auto inst = util::num(args, 3);
    if (!inst) return util::finish(inst.error());
    if (std::isnan(*inst) || *inst < 1) return util::finish(CellError::Value);
    const double wanted = std::trunc(*inst);
    // Counting in double lets seen be compared with wanted without a cast: an instance of 1e300 is
    // simply never reached and the text comes back unchanged.
    double seen = 0;
    for (std::size_t at = s->find(*old); at != std::string::npos; at = s->find(*old, at + old->size())) {
      if (++seen == wanted) {
        std::string out = s->substr(0, at);
        out += *with;
        // Replacing the second "aa" of "aaaa" by "b" matches at 0, then at 2, and gives "aa" + "b"
        // + nothing = "aab".
        out.append(*s, at + old->size());
        return util::finish(check_len(std::move(out)));
      }
    }
    return Value::text(std::move(*s));
  }
  const std::size_t n = count_occurrences(*s, *old);
  if (n == 0) return Value::text(std::move(*s));
  if (with->size() > old->size()) {
    // The exact byte size of the result, worked out in double so that a large product cannot wrap,
    // and tested before anything is allocated. For 1,000 one-byte matches filling the text and a
    // 200-byte replacement it is 1,000 + 1,000 × 199 = 200,000, over the limit of 131,068. The
    // unsigned difference is valid only because the new text is longer.
    const double grown = static_cast<double>(s->size()) + static_cast<double>(n) * static_cast<double>(with->size() - old->size());
    if (grown > static_cast<double>(max_join_bytes)) return util::finish(CellError::Value);
  }
  std::string out;
  out.reserve(s->size() + n * with->size());
  std::size_t from = 0;
  // The search resumes in the source after the match, never in the inserted text, so replacing "a"
  // by "aa" ends.
  for (std::size_t at = s->find(*old); at != std::string::npos; at = s->find(*old, from)) {
    out.append(*s, from, at - from);
    out += *with;
    from = at + old->size();
  }
  out.append(*s, from);
  return util::finish(check_len(std::move(out)));
}

}  // namespace quorvane::text
