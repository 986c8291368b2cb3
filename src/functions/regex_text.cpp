// Compiled regular expressions for the text family over the 8-bit regular-expression library.
#include "functions/regex_text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

#include "core/text.h"
#include "core/work_budget.h"

namespace quorvane::text {
namespace {

// Backtracking budgets per match attempt: enough for ordinary patterns over the longest cell
// text, small enough that a pattern with nested quantifiers gives up within milliseconds.
constexpr std::uint32_t match_limit = 1'000'000;
constexpr std::uint32_t depth_limit = 100'000;
constexpr std::uint32_t heap_limit_kib = 65'536;

struct CompileContext {
  pcre2_compile_context* p = pcre2_compile_context_create(nullptr);
  ~CompileContext() { pcre2_compile_context_free(p); }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) {
  return is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<std::size_t> parse_group_number(std::string_view digits) {
  std::size_t n = 0;
  for (char c : digits) {
    if (n > 100'000) return std::nullopt;  // no pattern has that many groups
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

struct Regex::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_context* mctx = nullptr;
  ~Impl() {
    pcre2_match_context_free(mctx);
    pcre2_code_free(code);
  }
};

Regex::Regex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

Result<Regex, RegexFail> Regex::build(std::string_view pattern, bool case_insensitive) {
  if (pattern.size() >= max_pattern_bytes) return Err{RegexFail::Pattern};
  CompileContext cc;
  if (!cc.p) return Err{RegexFail::Pattern};
  pcre2_set_parens_nest_limit(cc.p, max_nesting);
  pcre2_set_max_pattern_length(cc.p, max_pattern_bytes - 1);
  // \C could split a character in two, so it is refused outright.
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C;
  if (case_insensitive) options |= PCRE2_CASELESS;
  int err = 0;
  PCRE2_SIZE err_at = 0;
  auto impl = std::make_unique<Impl>();
  impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &err, &err_at, cc.p);
  if (!impl->code) return Err{RegexFail::Pattern};
  std::size_t size = 0;
  if (pcre2_pattern_info(impl->code, PCRE2_INFO_SIZE, &size) != 0 || size > max_compiled_bytes)
    return Err{RegexFail::Pattern};
  impl->mctx = pcre2_match_context_create(nullptr);
  if (!impl->mctx) return Err{RegexFail::Pattern};
  pcre2_set_match_limit(impl->mctx, match_limit);
  pcre2_set_depth_limit(impl->mctx, depth_limit);
  pcre2_set_heap_limit(impl->mctx, heap_limit_kib);
  return Regex(std::move(impl));
}

std::size_t Regex::group_count() const {
  std::uint32_t n = 0;
  pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

std::optional<std::size_t> Regex::group_number(std::string_view name) const {
  const std::string z(name);
  const int n = pcre2_substring_number_from_name(impl_->code, reinterpret_cast<PCRE2_SPTR>(z.c_str()));
  if (n < 0) return std::nullopt;
  return static_cast<std::size_t>(n);
}

namespace {

using MatchData = std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)>;

MatchData match_data_for(pcre2_code* code) {
  return MatchData(pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
}

Result<std::optional<RegexMatch>, RegexFail> run_match(pcre2_code* code, pcre2_match_context* mctx, pcre2_match_data* md,
                                                      std::size_t group_count, std::string_view subject,
                                                      std::size_t from) {
  // Each call is bounded by the match limits; all of a request's calls together by their share
  // of its budget, so that many cells of a backtracking pattern cannot add up to hours.
  // A lifted call runs many matches without a step of the evaluator between them: the time limit
  // and a cancel are looked at here too (a clock read, small beside a match).
  WorkBudget* const budget = work::current;
  if (budget && budget->check()) return Err{RegexFail::Limit};
  const std::int64_t started = budget ? monotonic_ns() : 0;
  // The subject was checked once by the caller; the library would otherwise check it again on
  // every call, which makes collecting successive matches quadratic.
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                             PCRE2_NO_UTF_CHECK, md, mctx);
  if (budget) budget->add_regex_time(monotonic_ns() - started);
  if (rc == PCRE2_ERROR_NOMATCH) return std::optional<RegexMatch>();
  // Resource limits, and anything else the library reports, end the call.
  if (rc < 0) return Err{RegexFail::Limit};
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  const std::size_t groups = group_count + 1;
  RegexMatch m;
  m.groups.resize(groups);
  for (std::size_t g = 0; g < groups && g < static_cast<std::size_t>(rc); ++g) {
    if (ov[2 * g] == PCRE2_UNSET) continue;
    m.groups[g] = std::make_pair(static_cast<std::size_t>(ov[2 * g]), static_cast<std::size_t>(ov[2 * g + 1]));
  }
  // \K can put the reported start after the end; keep matches well-formed.
  if (m.groups[0]->first > m.groups[0]->second) m.groups[0]->first = m.groups[0]->second;
  return std::optional<RegexMatch>(std::move(m));
}

}  // namespace

Result<std::optional<RegexMatch>, RegexFail> Regex::match_at(std::string_view subject, std::size_t from) const {
  if (!utf8_valid(subject) || from > subject.size()) return Err{RegexFail::Limit};
  MatchData md = match_data_for(impl_->code);
  if (!md) return Err{RegexFail::Limit};
  return run_match(impl_->code, impl_->mctx, md.get(), group_count(), subject, from);
}

Result<std::vector<RegexMatch>, RegexFail> Regex::all(std::string_view subject, std::size_t limit) const {
  if (!utf8_valid(subject)) return Err{RegexFail::Limit};
  std::vector<RegexMatch> out;
  MatchData md = match_data_for(impl_->code);
  if (!md) return Err{RegexFail::Limit};
  const std::size_t groups = group_count();
  std::size_t pos = 0;
  std::optional<std::size_t> last_end;
  auto next_char = [&](std::size_t p) {
    ++p;
    while (p < subject.size() && (static_cast<unsigned char>(subject[p]) & 0xC0) == 0x80) ++p;
    return p;
  };
  while (pos <= subject.size() && out.size() < limit) {
    auto m = run_match(impl_->code, impl_->mctx, md.get(), groups, subject, pos);
    if (!m) return Err{m.error()};
    if (!*m) break;
    const std::size_t s = (*m)->start();
    const std::size_t e = (*m)->end();
    if (s == e && last_end && *last_end == s) {
      if (s >= subject.size()) break;
      pos = next_char(s);
      continue;
    }
    last_end = e;
    out.push_back(std::move(**m));
    if (e == s) {
      if (e >= subject.size()) break;
      pos = next_char(e);
    } else {
      pos = e;
    }
  }
  return out;
}

Template::Template(std::string_view text, const Regex& re) {
  std::string lit;
  auto flush = [&] {
    if (!lit.empty()) parts_.emplace_back(std::exchange(lit, {}));
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '$' || i + 1 >= text.size()) {
      lit += c;
      ++i;
      continue;
    }
    const char d = text[i + 1];
    if (d == '$') {
      lit += '$';
      i += 2;
      continue;
    }
    std::string_view name;
    std::size_t next = i;
    if (d == '{') {
      const std::size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos && close > i + 2) {
        name = text.substr(i + 2, close - i - 2);
        next = close + 1;
      }
    } else {
      // "$" and digits is a group number even when letters follow; otherwise the longest run
      // of name characters.
      std::size_t j = i + 1;
      if (is_digit(d)) {
        while (j < text.size() && is_digit(text[j])) ++j;
      } else {
        while (j < text.size() && is_name_char(text[j])) ++j;
      }
      name = text.substr(i + 1, j - i - 1);
      next = j;
    }
    bool valid = !name.empty();
    for (char n : name) valid = valid && is_name_char(n);
    if (!valid) {
      lit += '$';
      ++i;
      continue;
    }
    flush();
    bool numeric = true;
    for (char n : name) numeric = numeric && is_digit(n);
    parts_.emplace_back(numeric ? parse_group_number(name) : re.group_number(name));
    i = next;
  }
  flush();
}

void Template::expand(std::string_view subject, const RegexMatch& m, std::string& out) const {
  for (const auto& part : parts_) {
    if (const auto* lit = std::get_if<std::string>(&part)) {
      out += *lit;
      continue;
    }
    const auto& group = std::get<std::optional<std::size_t>>(part);
    if (!group || *group >= m.groups.size() || !m.groups[*group]) continue;
    const auto [s, e] = *m.groups[*group];
    out.append(subject.substr(s, e - s));
  }
}

}  // namespace quorvane::text
