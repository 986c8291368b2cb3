// Choosing the section for a value, adding the sign, and the TEXT function.
#include "numfmt/format.h"

#include <cmath>

#include "core/text.h"
#include "core/typed_input.h"
#include "numfmt/decimal.h"
#include "numfmt/format_cache.h"
#include "numfmt/render/date.h"
#include "numfmt/render/number.h"
#include "numfmt/render/text.h"

namespace quorvane {
namespace {

constexpr std::string_view hashes = "########";
constexpr std::uint32_t general_width = 11;

FormattedNumber general_number(double x, NumberFormat::Reader reader) {
  std::string g;
  bool fits = false;
  if (reader == NumberFormat::Reader::Text) {
    // TEXT writes the sign on top of the 11 characters of the magnitude.
    if (x < 0) g = "-";
    fits = append_text_general(g, std::fabs(x), general_width);
  } else {
    fits = append_general_fit(g, x, general_width);
  }
  return {Formatted{fits ? std::move(g) : std::string(hashes), std::nullopt, std::nullopt, true}, false};
}

Formatted from_out(Out o, const std::optional<FmtColor>& color, bool numeric) {
  return Formatted{std::move(o.text), o.fill, color, numeric};
}

struct Choice {
  std::size_t index = 0;
  bool show_sign = false;
};

Choice choose_section(const NumberFormat& f, double x) {
  const std::uint32_t n = f.numeric_sections();
  const auto& secs = f.sections();
  const auto& c0 = secs[0].condition;
  const std::optional<Condition> c1 = n >= 2 ? secs[1].condition : std::nullopt;
  if (!c0 && !c1) {
    if (n == 1) return {0, x < 0};
    if (x < 0) return {1, false};
    if (x == 0) return {n == 3 ? 2u : 0u, false};
    return {0, false};  // positive and NaN
  }
  const bool sign = n == 1 && x < 0;
  if (c0) {
    if (c0->holds(x)) return {0, sign};
    if (!c1) return {1, sign};
    // The third section takes what neither condition took and writes a negative number with
    // its sign, as the application's own exports show (-1 in "[<-25]0;[>25]0;0" is -1).
    if (!c1->holds(x)) return {2, x < 0};
    return {1, sign};
  }
  return {c1->holds(x) ? 1u : 0u, sign};
}

Formatted format_text(const std::string& text, const NumberFormat& f) {
  if (auto ts = f.text_section()) {
    const Section& sec = f.sections()[*ts];
    return from_out(render_text(sec, text), sec.color, false);
  }
  return Formatted{text, std::nullopt, std::nullopt, false};
}

// Whether TEXT can read a code at all: every quote closed, every "[" closed, at most four
// sections (and, checked on the parsed code, no digit placeholders beside date parts). Cells
// show such codes as best they can; TEXT refuses them with #VALUE!.
bool readable_code(std::string_view code) {
  std::size_t sections = 1;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if ((c == '\\' || c == '*' || c == '_') && i + 1 < code.size()) {
      ++i;
      while (i + 1 < code.size() && (static_cast<unsigned char>(code[i + 1]) & 0xC0) == 0x80) ++i;
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (c == ';') {
      if (++sections > 4) return false;
    }
  }
  return true;
}

}  // namespace

FormattedNumber NumberFormat::format_number(double x, DateSystem sys, Reader reader) const {
  if (is_general() || numeric_sections() == 0) return general_number(x, reader);
  const Choice choice = choose_section(*this, x);
  if (choice.index >= numeric_sections()) return general_number(x, reader);
  const Section& sec = sections()[choice.index];
  const double mag = std::fabs(x);
  Out out;
  switch (sec.kind) {
    case SectionKind::Number:
      out = render_number(sec, mag, reader == Reader::Text ? FractionChoice::Closest : FractionChoice::LastConvergent);
      break;
    case SectionKind::Date: {
      std::optional<Out> d;
      // A negative date or time cannot be shown, except a duration in the 1904 date system,
      // which shows its minus sign ("-2:03:04" in [h]:mm:ss), and a lone elapsed count in either
      // system ("-24" in [h]; "[h]:m" stays unshowable in the 1900 system).
      if (!choice.show_sign || (shows_elapsed(sec) && (sys == DateSystem::D1904 || lone_elapsed(sec))))
        d = render_date(sec, mag, sys);
      if (!d) return {Formatted{std::string(hashes), std::nullopt, sec.color, true}, true};
      out = std::move(*d);
      break;
    }
    case SectionKind::Text: {
      auto g = format_general_fit(x, general_width);
      return {from_out(render_text(sec, g ? *g : std::string()), sec.color, true), false};
    }
    case SectionKind::General:
      out = render_general(sec, mag, choice.show_sign && reader == Reader::Cell ? 10 : 11, reader == Reader::Text);
      break;
  }
  // A negative number that rounds to nothing but zeros shows no sign: -0.001 in "0.00" is 0.00.
  if (choice.show_sign && !out.zero) out.prepend("-");
  return {from_out(std::move(out), sec.color, true), false};
}

Formatted format_value(const Value& value, const NumberFormat& format, DateSystem sys) {
  const Value* v = &value;
  if (v->is_array()) {
    const Array& a = v->as_array();
    if (a.data().empty() || a.data().front().is_array()) return Formatted{};
    v = &a.data().front();
  }
  switch (v->kind()) {
    case Value::Kind::Number: {
      const double x = v->as_number();
      if (!std::isfinite(x)) return Formatted{"#NUM!", std::nullopt, std::nullopt, false};
      return format.format_number(x, sys).formatted;
    }
    case Value::Kind::Text: return format_text(v->as_text(), format);
    case Value::Kind::Bool: return Formatted{v->as_bool() ? "TRUE" : "FALSE", std::nullopt, std::nullopt, false};
    case Value::Kind::Error:
      return Formatted{std::string(cell_error_text(v->as_error())), std::nullopt, std::nullopt, false};
    case Value::Kind::Empty:
    case Value::Kind::Array: break;
  }
  return Formatted{};
}

Result<std::string, CellError> text_function(const Value& value, std::string_view code, DateSystem sys) {
  // An empty code is one empty section, not General as a cell's empty code is: a negative number
  // shows its sign alone, a text shows itself (TEXT(-1,"") is "-", TEXT("Plugh","") "Plugh").
  // A code of one empty quoted text reads the same way.
  if (code.empty()) code = R"("")";
  if (!readable_code(code)) return Err{CellError::Value};
  const NumberFormat format = cached_number_format(code);
  for (const Section& sec : format.sections())
    if (sec.digits_beside_dates) return Err{CellError::Value};

  static const Value zero = Value::number(0);
  const Value* v = &value;
  if (v->is_array()) {
    const Array& a = v->as_array();
    if (a.data().empty())
      v = &zero;
    else if (a.data().front().is_array())
      return Err{CellError::Value};
    else
      v = &a.data().front();
  }
  double x = 0;
  switch (v->kind()) {
    case Value::Kind::Error: return Err{v->as_error()};
    case Value::Kind::Empty: x = 0; break;
    case Value::Kind::Number: x = v->as_number(); break;
    case Value::Kind::Bool: return format_text(v->as_bool() ? "TRUE" : "FALSE", format).text;
    case Value::Kind::Text: {
      auto num = parse_numeric(trim(v->as_text()), DateSystem::D1900);
      if (!num) return format_text(v->as_text(), format).text;
      x = num->value;
      break;
    }
    case Value::Kind::Array: return Err{CellError::Value};
  }
  if (!std::isfinite(x)) return Err{CellError::Num};
  FormattedNumber r = format.format_number(x, sys, NumberFormat::Reader::Text);
  if (r.overflow) return Err{CellError::Value};
  return std::move(r.formatted.text);
}

}  // namespace quorvane
