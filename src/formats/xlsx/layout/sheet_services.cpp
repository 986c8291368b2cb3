// Services of the worksheet readers and writers: password attributes, paper sizes, sqref lists,
// string literals, size units and the kind of a hyperlink target.
#include "formats/xlsx/layout/sheet_layout.h"

#include <array>
#include <cmath>
#include <utility>
#include <variant>

#include "core/sheet_name.h"
#include "core/text.h"
#include "formats/package/xml.h"

namespace quorvane {
namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 14> paper_sizes = {{
    {1, "Letter"},
    {3, "Tabloid"},
    {4, "Ledger"},
    {5, "Legal"},
    {6, "Statement"},
    {7, "Executive"},
    {8, "A3"},
    {9, "A4"},
    {11, "A5"},
    {12, "B4"},
    {13, "B5"},
    {20, "Envelope #10"},
    {27, "Envelope DL"},
    {34, "Envelope B5"},
}};

// A legacy verifier: optional "+", hexadecimal digits whose value fits 16 bits.
std::optional<std::uint16_t> parse_legacy(std::string_view text) {
  std::string_view t = trim(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : t) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
    if (v > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(v);
}

}  // namespace

std::string password_attr(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string s(prefix);
  if (!name.empty()) {
    s += ascii_upper(name.front());
    s += name.substr(1);
  }
  return s;
}

std::optional<PasswordHash> read_password(const El& el, std::string_view prefix) {
  const auto algorithm = el.attr(password_attr(prefix, "algorithmName"));
  const auto hash = el.attr(password_attr(prefix, "hashValue"));
  if (algorithm || hash) {
    const auto salt = el.attr(password_attr(prefix, "saltValue"));
    return PasswordHash(PasswordHash::Iterated{std::string(algorithm.value_or("")), std::string(hash.value_or("")),
                                               std::string(salt.value_or("")),
                                               el.attr_u32(password_attr(prefix, "spinCount")).value_or(0)});
  }
  if (const auto legacy = el.attr(password_attr(prefix, "password"))) {
    if (const auto v = parse_legacy(*legacy)) return PasswordHash(PasswordHash::Legacy{*v});
    // An unreadable verifier still protects: with a hash that no password matches.
    return PasswordHash(PasswordHash::Iterated{});
  }
  return std::nullopt;
}

std::string password_attrs(const PasswordHash& hash, std::string_view prefix) {
  auto attr = [&](std::string_view name, std::string_view value) {
    return " " + password_attr(prefix, name) + "=\"" + std::string(value) + "\"";
  };
  if (const auto* it = std::get_if<PasswordHash::Iterated>(&hash.variant())) {
    return attr("algorithmName", xml::esc_attr(it->algorithm)) + attr("hashValue", xml::esc_attr(it->hash)) +
           attr("saltValue", xml::esc_attr(it->salt)) + attr("spinCount", std::to_string(it->spin_count));
  }
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex(4, '0');
  std::uint32_t v = std::get<PasswordHash::Legacy>(hash.variant()).value;
  for (int i = 3; i >= 0; --i, v >>= 4) hex[static_cast<std::size_t>(i)] = digits[v & 0xF];
  return attr("password", hex);
}

std::optional<std::string_view> paper_name(std::uint32_t id) {
  for (const auto& [code, name] : paper_sizes)
    if (code == id) return name;
  return std::nullopt;
}

std::optional<std::uint32_t> paper_id(std::string_view name) {
  const std::string_view t = trim(name);
  for (const auto& [code, paper] : paper_sizes)
    if (iequals_ascii(paper, t)) return code;
  return std::nullopt;
}

std::string sqref(const std::vector<RangeRef>& ranges) {
  std::string s;
  for (const RangeRef& r : ranges) {
    if (!s.empty()) s += ' ';
    // Whole rows and columns as cell ranges (C1:C1048576), as the application writes them: some
    // readers take no other form in a range list.
    s += r.start.a1();
    if (!r.is_single()) s += ":" + r.end.a1();
  }
  return s;
}

std::string quote(std::string_view text) {
  std::string s = "\"";
  for (const char c : text) {
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
  return s;
}

float col_width_px(double file_width) {
  const double w = std::min(file_width, 255.0);
  return static_cast<float>(std::trunc(((256.0 * w + 18.0) / 256.0) * 7.0));
}

double col_width_file(double w) {
  const double px = std::min(std::round(std::max(w, 0.0)), 1790.0);
  const double px0 = std::isnan(px) ? 0.0 : px;  // a NaN width has no size to keep
  const double chars = px0 <= 12 ? px0 / 12.0 : std::trunc(((px0 - 5.0) / 7.0) * 100.0 + 0.5) / 100.0;
  double width = std::trunc(((chars * 7.0 + 5.0) / 7.0) * 256.0) / 256.0;
  if (col_width_px(width) != static_cast<float>(px0))
    width = std::max(0.0, std::ceil(px0 * 256.0 / 7.0 - 18.0)) / 256.0;
  return width;
}

std::string row_height_text(double px) {
  const double pt = std::max(px, 0.0) * 0.75;
  return xml::num(std::round(pt * 100.0) / 100.0);
}

bool names_address_scheme(std::string_view target) {
  const std::string_view t = trim(target);
  return t.find("://") != std::string_view::npos || starts_with_ascii_ci(t, "mailto:") ||
         starts_with_ascii_ci(t, "file:") || t.starts_with("\\\\");
}

namespace {

// A target shaped as a file's path ("Budget.xlsx", "../a.pdf"): a folder or an extension, and no
// reference or sheet-qualified place. A place in the workbook: a reference, a sheet-qualified
// reference (a quoted sheet name followed by "!", 'My Sheet'!A1 or 'Bob''s'!A1, may hold any
// character), "#...".
bool shaped_as_path(std::string_view t) {
  if (t.empty() || t.front() == '#') return false;
  const SheetPrefix prefix = split_sheet_prefix(t);
  if (RangeRef::parse(t) || prefix.quoted) return false;
  if (prefix.sheet && prefix.sheet->find_first_of("/\\#") == std::string_view::npos) return false;
  return t.find_first_of("/\\.") != std::string_view::npos;
}

}  // namespace

bool shaped_as_address(std::string_view target) {
  return names_address_scheme(target) || shaped_as_path(trim(target));
}

bool is_external_target(std::string_view target, const Workbook& book) {
  const std::string_view t = trim(target);
  if (names_address_scheme(t)) return true;
  if (!shaped_as_path(t)) return false;
  // A name, a table or a sheet of the workbook is a place in it, whatever its characters.
  for (const DefinedName& n : book.names)
    if (iequals_ascii(n.name, t)) return false;
  if (book.table(t) || book.sheet_index(t)) return false;
  // What is left is a file named relative to the workbook ("Budget.xlsx", "../a.pdf"): it keeps
  // its relationship rather than turning into a broken place inside the workbook.
  return true;
}

}  // namespace quorvane
