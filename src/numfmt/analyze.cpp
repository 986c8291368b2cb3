// Deciding a section's kind and settings, and building NumberFormat from a code.
#include "numfmt/number_format.h"

#include <cmath>
#include <string_view>

#include "core/text.h"

namespace quorvane {
namespace {

// Month parts next to hours or seconds are minutes ("h:mm", "mm:ss", "[h]:mm"). A section that
// measures elapsed time and shows no year or day is a duration, so every month part in it is a
// minute wherever it stands ("s:m [hh]").
void months_to_minutes(std::vector<FmtTok>& toks) {
  bool elapsed = false;
  bool calendar = false;
  for (const FmtTok& t : toks) {
    const auto* dt = t.get<FmtTok::Dt>();
    if (!dt) continue;
    if (dt->part == DtPart::ElapsedHours || dt->part == DtPart::ElapsedMinutes || dt->part == DtPart::ElapsedSeconds)
      elapsed = true;
    if (dt->part == DtPart::Year || dt->part == DtPart::Day) calendar = true;
  }
  const bool duration = elapsed && !calendar;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    auto* dt = toks[i].get<FmtTok::Dt>();
    if (!dt || dt->part != DtPart::Month || dt->count > 2) continue;
    bool minute = duration;
    for (std::size_t j = i; !minute && j-- > 0;) {
      if (const auto* prev = toks[j].get<FmtTok::Dt>()) {
        minute = prev->part == DtPart::Hour || prev->part == DtPart::ElapsedHours;
        break;
      }
    }
    if (!minute) {
      for (std::size_t j = i + 1; j < toks.size(); ++j) {
        if (const auto* next = toks[j].get<FmtTok::Dt>()) {
          minute = next->part == DtPart::Second || next->part == DtPart::ElapsedSeconds;
          break;
        }
      }
    }
    if (minute) dt->part = DtPart::Minute;
  }
}

std::vector<FmtTok> rewrite_date(const std::vector<FmtTok>& in, Section& sec) {
  std::vector<FmtTok> toks = in;
  months_to_minutes(toks);
  std::vector<FmtTok> out;
  out.reserve(toks.size());
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const FmtTok& t = toks[i];
    if (t.is<FmtTok::Point>()) {
      std::size_t j = i + 1;
      while (j < toks.size() && toks[j].is<FmtTok::Digit>() && toks[j].get<FmtTok::Digit>()->ch == '0') ++j;
      if (j > i + 1) {
        out.push_back(FmtTok{FmtTok::Dt{DtPart::SubSecond, static_cast<std::uint8_t>(std::min<std::size_t>(j - i - 1, 255))}});
        i = j - 1;
        continue;
      }
    }
    // General beside date parts writes the value itself there ("ddGeneral").
    if (t.is<FmtTok::Dt>() || t.is<FmtTok::Fill>() || t.is<FmtTok::General>()) {
      out.push_back(t);
      continue;
    }
    if (const auto* d = t.get<FmtTok::Digit>(); d && d->ch != '?') sec.digits_beside_dates = true;
    push_lit(out, t.literal_text());
  }
  return out;
}

template <class Keep>
std::vector<FmtTok> keep_only(const std::vector<FmtTok>& in) {
  std::vector<FmtTok> out;
  out.reserve(in.size());
  for (const FmtTok& t : in) {
    if (t.is<Keep>() || t.is<FmtTok::Fill>())
      out.push_back(t);
    else
      push_lit(out, t.literal_text());
  }
  return out;
}

std::vector<FmtTok> rewrite_number(const std::vector<FmtTok>& in, Section& sec) {
  bool any_exp = false;
  for (const FmtTok& t : in) any_exp = any_exp || t.is<FmtTok::Exp>();
  bool point_taken = false;
  bool exp_taken = false;
  bool digit_seen = false;
  bool fraction_taken = false;
  bool last_was_bar = false;
  std::vector<FmtTok> out;
  out.reserve(in.size());
  // For each position, the first later token that is not a comma; found in one backward pass so
  // that a long run of commas costs linear time.
  std::vector<std::size_t> after_commas(in.size());
  for (std::size_t i = in.size(), next = in.size(); i-- > 0;) {
    after_commas[i] = next;
    if (!in[i].is<FmtTok::Comma>()) next = i;
  }
  // The same past literals too: a comma in the whole part with more digit placeholders after it,
  // even beyond a literal ("0,## ##, ##"), groups thousands rather than scaling.
  std::vector<std::size_t> after_commas_and_literals(in.size());
  for (std::size_t i = in.size(), next = in.size(); i-- > 0;) {
    after_commas_and_literals[i] = next;
    if (!in[i].is<FmtTok::Comma>() && !in[i].is<FmtTok::Lit>()) next = i;
  }
  // Whether the last token before a run of commas is a digit placeholder.
  bool digit_before = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const FmtTok& t = in[i];
    bool is_bar = false;
    const bool after_digit = digit_before;
    if (!t.is<FmtTok::Comma>()) digit_before = t.is<FmtTok::Digit>();
    if (t.is<FmtTok::Digit>()) {
      digit_seen = true;
      out.push_back(t);
    } else if (t.is<FmtTok::Point>()) {
      if (!point_taken && !exp_taken) {
        point_taken = true;
        out.push_back(t);
      } else {
        push_lit(out, ".");
      }
    } else if (t.is<FmtTok::Comma>()) {
      const std::size_t j = after_commas[i];
      const bool digit_next = j < in.size() && in[j].is<FmtTok::Digit>();
      const std::size_t jl = after_commas_and_literals[i];
      const bool digit_later = jl < in.size() && in[jl].is<FmtTok::Digit>();
      if ((digit_next || digit_later) && digit_seen && !point_taken && !exp_taken) {
        // Among the whole part's placeholders a comma right after one groups thousands; one
        // written after a literal stays where it was written ("0,## ## ,##" shows 1234567890
        // as "1,234,56 7,8 ,90").
        if (after_digit)
          sec.thousands = true;
        else
          push_lit(out, ",");
      } else if ((digit_next || digit_later) && after_digit && (point_taken || exp_taken)) {
        // After the decimal point a comma right after a placeholder, with more placeholders
        // to come, neither scales nor shows: "0.00.0,00" writes its last three decimals
        // together, "#.###,x##" shows 890123.456789 as "890123.456x79". Among the exponent's
        // placeholders it groups nothing either ("0E+0,000" shows 1.5E+142 as "2E+0142"). One
        // written after a literal stays where it stands.
      } else if (digit_next) {
        push_lit(out, ",");
      } else if (digit_seen) {
        ++sec.scale;
      } else {
        push_lit(out, ",");
      }
    } else if (t.is<FmtTok::Percent>()) {
      ++sec.percent;
      out.push_back(t);
    } else if (t.is<FmtTok::Exp>()) {
      if (digit_seen && !exp_taken) {
        exp_taken = true;
        sec.exponent = true;
        out.push_back(t);
      } else {
        push_lit(out, t.literal_text());
      }
    } else if (t.is<FmtTok::Slash>()) {
      bool ok = !any_exp && digit_seen && !fraction_taken && !point_taken;
      if (ok) {
        const bool denom_next = i + 1 < in.size() && in[i + 1].is<FmtTok::Denom>();
        std::size_t j = i + 1;
        while (j < in.size() && in[j].is<FmtTok::Lit>()) ++j;
        ok = denom_next || (j < in.size() && in[j].is<FmtTok::Digit>());
      }
      if (ok) {
        sec.fraction = true;
        fraction_taken = true;
        is_bar = true;
        out.push_back(t);
      } else {
        push_lit(out, "/");
      }
    } else if (t.is<FmtTok::Denom>()) {
      if (last_was_bar)
        out.push_back(t);
      else
        push_lit(out, t.literal_text());
    } else if (t.is<FmtTok::Lit>()) {
      push_lit(out, t.get<FmtTok::Lit>()->text);
    } else {
      out.push_back(t);  // fills and "@"
    }
    last_was_bar = is_bar;
  }
  // The exponent carries the number's magnitude whole: a comma after the last placeholder and a
  // "%" scale nothing there ("#,e-#" and "#%e-#" show 123456.789 as "1e5" and "1%e5"); the
  // comma shows nothing, the "%" itself.
  if (sec.exponent) {
    sec.scale = 0;
    sec.percent = 0;
  }
  if (sec.fraction) {
    std::vector<FmtTok> again;
    again.reserve(out.size());
    for (const FmtTok& t : out) {
      if (t.is<FmtTok::Point>())
        push_lit(again, ".");
      else if (t.is<FmtTok::Lit>())
        push_lit(again, t.get<FmtTok::Lit>()->text);
      else
        again.push_back(t);
    }
    out = std::move(again);
  }
  return out;
}

}  // namespace

bool Condition::holds(double x) const {
  switch (op) {
    case CondOp::Eq: return x == value;
    case CondOp::Ne: return !(x == value);
    case CondOp::Lt: return x < value;
    case CondOp::Le: return x <= value;
    case CondOp::Gt: return x > value;
    case CondOp::Ge: return x >= value;
  }
  return false;
}

Section analyze(Raw raw) {
  Section sec;
  sec.condition = raw.condition;
  sec.color = raw.color;
  bool any_dt = false, any_general = false, any_digit = false;
  for (const FmtTok& t : raw.tokens) {
    any_dt = any_dt || t.is<FmtTok::Dt>();
    any_general = any_general || t.is<FmtTok::General>();
    any_digit = any_digit || t.is<FmtTok::Digit>();
    sec.has_text_placeholder = sec.has_text_placeholder || t.is<FmtTok::At>();
    sec.has_fill = sec.has_fill || t.is<FmtTok::Fill>();
  }
  if (any_dt) {
    sec.kind = SectionKind::Date;
    sec.tokens = rewrite_date(raw.tokens, sec);
  } else if (any_general) {
    sec.kind = SectionKind::General;
    sec.tokens = keep_only<FmtTok::General>(raw.tokens);
  } else if (any_digit) {
    sec.kind = SectionKind::Number;
    sec.has_digits = true;
    sec.tokens = rewrite_number(raw.tokens, sec);
  } else if (sec.has_text_placeholder) {
    sec.kind = SectionKind::Text;
    sec.tokens = keep_only<FmtTok::At>(raw.tokens);
  } else {
    sec.kind = SectionKind::Number;
    sec.tokens = rewrite_number(raw.tokens, sec);
  }
  return sec;
}

NumberFormat::NumberFormat() : inner_(std::make_shared<const Inner>()) {}

NumberFormat NumberFormat::parse(std::string_view code) {
  Inner in;
  in.code = std::string(code);
  const std::string_view t = trim(code);
  // "checkbox" marks checkbox cells and is matched exactly; "General" in any case.
  if (t.empty() || iequals_ascii(t, "general") || t == "checkbox") {
    in.is_general = true;
    return NumberFormat(std::make_shared<const Inner>(std::move(in)));
  }
  in.is_general = false;
  in.sections = parse_sections(code);
  const std::size_t n = in.sections.size();
  if (n == 4) {
    in.text_section = 3;
    in.numeric_sections = 3;
  } else if (n > 0 && in.sections.back().kind == SectionKind::Text) {
    in.text_section = n - 1;
    in.numeric_sections = static_cast<std::uint32_t>(n - 1);
  } else {
    in.numeric_sections = static_cast<std::uint32_t>(n);
  }
  return NumberFormat(std::make_shared<const Inner>(std::move(in)));
}

bool NumberFormat::is_date() const {
  for (std::uint32_t i = 0; i < inner_->numeric_sections; ++i)
    if (inner_->sections[i].kind == SectionKind::Date) return true;
  return false;
}

}  // namespace quorvane
