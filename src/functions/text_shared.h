// The text family: its row list, the character and argument rules its functions share, and the
// implementations the row table points at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::text {

// A text as its characters (Unicode scalar values).
using Chars = std::u32string;

// Longest text a cell may hold, in characters.
inline constexpr std::size_t max_chars = 32'767;
// No character takes more than four bytes, so a text past this many bytes is surely too long.
inline constexpr std::size_t max_join_bytes = 4 * max_chars;

Chars chars(std::string_view s);
std::string utf8(std::u32string_view cs);
// One-for-one case folding for matching: ASCII capitals below U+00C0, the first character of
// the lower-case mapping from there up.
Chars fold(std::u32string_view cs);
// A Text value, or #VALUE! when it holds more than 32,767 characters.
FnResult check_len(std::string s);

// True when the position is missing, or holds Empty that did not come through a reference.
bool omitted(Args args, std::size_t pos);
// A whole-number option: read as a number, #NUM! beyond 2^53 or not finite, else truncated.
Result<std::int64_t, CellError> option(Args args, std::size_t pos);
// A character count (num_chars): negative or NaN gives #VALUE!, capped at 1e9, truncated.
// Missing gives `def`.
Result<std::size_t, CellError> count_arg(Args args, std::size_t pos, std::size_t def);
// A start position (start_num, from 1): NaN or below 1 gives #VALUE!, capped at 1e9.
Result<std::size_t, CellError> start_arg(Args args, std::size_t pos);

// ---- delimiters and matches ----

using Delims = std::vector<Chars>;
struct Match {
  std::size_t start = 0;
  std::size_t end = 0;
};
// Every element of the value, row by row, as text; the first error element fails.
Result<Delims, CellError> delimiters(const Value& v);
// Non-overlapping delimiter occurrences, the longest winning at a position; with no non-empty
// delimiter, the empty match at every position 0..len.
std::vector<Match> find_matches(std::u32string_view text, const Delims& delims, bool case_insensitive);
// The pieces between matches; the whole text when no delimiter is non-empty.
std::vector<Chars> split_by(std::u32string_view text, const Delims& delims, bool case_insensitive);

// ---- conversions ----

// A value written as text: numbers in General form, errors by name, texts quoted when strict.
std::string value_text(const Value& v, bool strict);
// A non-negative magnitude in fixed notation with max(decimals, 0) decimals, optionally grouped
// by thousands with ",".
std::string format_fixed(double magnitude, std::int64_t decimals, bool grouping);
// Thai words for the ASCII digits of a text (other characters ignored).
std::string thai_number(std::string_view digits);

// ---- implementations (one per row or shared by a plain and a byte row) ----

// characters, case and positions
Value len(Args args, Ctx& ctx);
Value left(Args args, Ctx& ctx);
Value right(Args args, Ctx& ctx);
Value mid(Args args, Ctx& ctx);
Value replace(Args args, Ctx& ctx);
Value rept(Args args, Ctx& ctx);
Value lower(Args args, Ctx& ctx);
Value upper(Args args, Ctx& ctx);
Value proper(Args args, Ctx& ctx);
Value trim(Args args, Ctx& ctx);
Value clean(Args args, Ctx& ctx);
Value exact(Args args, Ctx& ctx);
Value t(Args args, Ctx& ctx);
Value char_fn(Args args, Ctx& ctx);
Value code(Args args, Ctx& ctx);
Value unichar(Args args, Ctx& ctx);
Value unicode(Args args, Ctx& ctx);
Value identity(Args args, Ctx& ctx);
// search and substitution
Value find(Args args, Ctx& ctx);
Value search(Args args, Ctx& ctx);
Value substitute(Args args, Ctx& ctx);
// joining and splitting
Value concatenate(Args args, Ctx& ctx);
Value concat(Args args, Ctx& ctx);
Value textjoin(Args args, Ctx& ctx);
Value textsplit(Args args, Ctx& ctx);
Value textbefore(Args args, Ctx& ctx);
Value textafter(Args args, Ctx& ctx);
// regular expressions
Value regextest(Args args, Ctx& ctx);
Value regexextract(Args args, Ctx& ctx);
Value regexreplace(Args args, Ctx& ctx);
// number and value conversions
Value value(Args args, Ctx& ctx);
Value numbervalue(Args args, Ctx& ctx);
Value fixed(Args args, Ctx& ctx);
Value dollar(Args args, Ctx& ctx);
Value valuetotext(Args args, Ctx& ctx);
Value arraytotext(Args args, Ctx& ctx);
// Thai baht text
Value bahttext(Args args, Ctx& ctx);

// The 47 rows, in registry order.
std::span<const FnSpec> specs();

}  // namespace quorvane::text
