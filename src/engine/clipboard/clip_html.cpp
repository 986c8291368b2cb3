// A purpose-built scanner of the first HTML table: tags, three attributes, entities, spans.
#include "engine/clipboard/clip_html.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/text.h"
#include "core/value.h"
#include "numfmt/format.h"

namespace quorvane::clipboard {
namespace {

// Reads the rows and cells of the first HTML table that yields any rows, and derives number
// formats from displayed text. The scanner goes from tag to tag in one pass, gathering the raw
// text of the open cell in a Pending. Closing that cell decodes entities, folds white space and
// places it at the row's current width, which column spans push further along. Markup that breaks
// off early ends the scan, and what was gathered until then is still returned.
bool ascii_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The length of the white-space character at pos, or 0. U+00A0 counts only when nbsp is set.
std::size_t space_at(std::string_view s, std::size_t pos, bool nbsp) {
  const auto c = static_cast<unsigned char>(s[pos]);
  // ASCII is settled without decoding. The position must lie inside the text, since the byte there
  // is read unchecked.
  if (c < 0x80) return ascii_space(c) ? 1 : 0;
  const Utf8Char u = utf8_decode(s, pos);
  if (!u.valid) return 0;
  if (u.cp == 0xA0) return nbsp ? u.len : 0;
  return is_white_space(u.cp) ? u.len : 0;
}

std::optional<double> read_number(std::string_view text) {
  std::string_view s = trim(text);
  // from_chars does not accept a leading plus sign, so one is removed here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Keeps out words such as "inf" and "nan", which from_chars would accept; "-inf" gets past this
  // and is stopped by the finite check.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' || s.front() == '.'))
    return std::nullopt;
  double x = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
  // The whole text has to be consumed, so "12px" gives no number.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

std::uint32_t read_span(std::optional<std::string_view> value) {
  if (!value) return 1;
  std::string_view s = trim(*value);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return 1;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 1;
    // Saturates instead of overflowing, and goes on reading so that a later non-digit still turns
    // the span into 1.
    n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), max_html_row);
  }
  return n == 0 ? 1 : static_cast<std::uint32_t>(n);
}

// A character reference's value, or none when the name is not one we decode.
std::optional<char32_t> entity(std::string_view name) {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name == "nbsp") return char32_t{0xA0};
  if (name.size() < 2 || name.front() != '#') return std::nullopt;
  name.remove_prefix(1);
  int base = 10;
  if (name.front() == 'x' || name.front() == 'X') {
    base = 16;
    name.remove_prefix(1);
  }
  if (!name.empty() && name.front() == '+') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : name) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    // Stops at one past the last code point, so a long run of digits cannot overflow and still
    // fails the range check below.
    v = std::min<std::uint64_t>(v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d), 0x110000);
  }
  // Surrogates are not characters on their own and have no valid UTF-8 form.
  if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(v);
}

std::string decode_entities(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const void* hit = std::memchr(raw.data() + pos, '&', raw.size() - pos);
    if (!hit) {
      out.append(raw.substr(pos));
      break;
    }
    const std::size_t amp = static_cast<std::size_t>(static_cast<const char*>(hit) - raw.data());
    out.append(raw.substr(pos, amp - pos));
    // Limits the search for the semicolon to 12 bytes counted from the ampersand, so a stray
    // ampersand does not scan the rest of the text.
    std::size_t window = 12;
    // A window that would end inside a multi-byte character looks at everything left instead.
    if (amp + window < raw.size() && (static_cast<unsigned char>(raw[amp + window]) & 0xC0) == 0x80)
      window = raw.size() - amp;
    const std::size_t semi = raw.substr(amp, window).find(';');
    std::optional<char32_t> cp;
    // The semicolon's offset counts the ampersand, so for a two-letter name it is 3 and the name
    // has length 3 - 1.
    if (semi != std::string_view::npos) cp = entity(raw.substr(amp + 1, semi - 1));
    if (cp) {
      // Decoded characters go straight to the output and are not scanned again, so an encoded
      // ampersand cannot begin a second reference.
      utf8_append(out, *cp);
      pos = amp + semi + 1;
    } else {
      // Only the ampersand is copied; scanning resumes right after it, so the following text is
      // kept and may hold a reference of its own.
      out.push_back('&');
      pos = amp + 1;
    }
  }
  return out;
}

// Runs of white space (but not the no-break space) become one space; the ends are dropped.
std::string fold_space(std::string_view s, bool nbsp_is_space) {
  std::string out;
  out.reserve(s.size());
  bool gap = false;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (const std::size_t n = space_at(s, pos, nbsp_is_space)) {
      gap = true;
      pos += n;
      continue;
    }
    // The space is written only when another character follows, which is what drops leading and
    // trailing runs.
    if (gap && !out.empty()) out.push_back(' ');
    gap = false;
    out.push_back(s[pos++]);
  }
  return out;
}

// The cell being read. Its text stays undecoded until finish, and span is at least 1, which finish
// needs for its subtraction.
struct Pending {
  std::optional<double> num;
  std::string raw;
  std::uint32_t span = 1;
};

void finish(std::vector<HtmlRow>& rows, std::optional<Pending>& pending) {
  if (!pending) return;
  if (rows.empty()) rows.emplace_back();
  HtmlRow& row = rows.back();
  // Decoding comes before folding, so white space written as character references is folded too.
  HtmlCell cell{pending->num, fold_space(decode_entities(pending->raw), false)};
  row.cells.emplace_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(row.width, UINT32_MAX)), std::move(cell));
  row.width += 1;
  // The cell takes one column and its span adds the rest, up to the row limit. At width 2 a span
  // of 3 puts the cell at column 2 and moves the width to 5.
  const std::uint64_t room = row.width < max_html_row ? max_html_row - row.width : 0;
  row.width += std::min<std::uint64_t>(pending->span - 1, room);
  // Emptying it lets callers finish at every boundary: a second call does nothing.
  pending.reset();
}

// The position of the tag's closing ">" (quotes respected), or npos.
std::size_t tag_end(std::string_view html, std::size_t from) {
  // Remembers which quote is open, so a ">" inside an attribute value does not end the tag. A
  // quote left open runs to the end and gives npos.
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The next "</" followed by the name (ASCII case ignored), or npos.
std::size_t closing_tag(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    if (starts_with_ascii_ci(html.substr(at + 2), name)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

// Null means the column is past the row's end, while a column covered only by a span gives a
// shared empty cell. The binary search relies on finish appending cells in ascending column order.
const HtmlCell* HtmlRow::at(std::uint64_t j) const {
  static const HtmlCell empty;
  if (j >= width) return nullptr;
  auto it = std::lower_bound(cells.begin(), cells.end(), j,
                             [](const std::pair<std::uint32_t, HtmlCell>& c, std::uint64_t p) { return c.first < p; });
  if (it != cells.end() && it->first == j) return &it->second;
  return &empty;
}

// Returns the first attribute of that name as a view into the tag, so it lives only as long as the
// HTML. An empty value is returned as empty text, not as none.
std::optional<std::string_view> attr(std::string_view a, std::string_view name) {
  std::size_t pos = 0;
  auto skip_space = [&] {
    while (pos < a.size()) {
      const std::size_t n = space_at(a, pos, false);
      if (!n) break;
      pos += n;
    }
  };
  while (pos < a.size()) {
    skip_space();
    const std::size_t start = pos;
    while (pos < a.size() && a[pos] != '/' && a[pos] != '=' && !space_at(a, pos, false)) ++pos;
    const std::string_view key = a.substr(start, pos - start);
    // A lone slash, as in a self-closing tag, is stepped over rather than read as a name.
    if (key.empty() && pos < a.size() && a[pos] == '/') {
      ++pos;
      continue;
    }
    skip_space();
    // A name without "=" carries no value and is passed over, so asking for it gives none.
    if (pos >= a.size() || a[pos] != '=') {
      if (key.empty() && pos < a.size()) ++pos;
      continue;
    }
    ++pos;
    skip_space();
    std::string_view value;
    if (pos < a.size() && (a[pos] == '"' || a[pos] == '\'')) {
      const char q = a[pos++];
      const std::size_t end = a.find(q, pos);
      // Without its closing quote the value takes everything that is left.
      value = a.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      pos = end == std::string_view::npos ? a.size() : end + 1;
    } else {
      const std::size_t v = pos;
      while (pos < a.size() && !space_at(a, pos, false)) ++pos;
      value = a.substr(v, pos - v);
    }
    // Compared only once the value has been consumed, so text inside another attribute's quotes is
    // not mistaken for a name.
    if (iequals_ascii(key, name)) return value;
  }
  return std::nullopt;
}

std::vector<HtmlRow> table_cells(std::string_view html) {
  std::vector<HtmlRow> rows;
  if (html.size() > max_html_bytes) return rows;
  std::optional<Pending> pending;
  bool in_table = false;
  std::size_t pos = 0;
  for (;;) {
    const void* hit = pos < html.size() ? std::memchr(html.data() + pos, '<', html.size() - pos) : nullptr;
    const std::size_t lt = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - html.data()) : html.size();
    // Text counts only while a cell is open. Inline tags inside a cell vanish, but the text around
    // them is joined up here.
    if (pending) pending->raw.append(html.substr(pos, lt - pos));
    if (!hit) break;
    // Comments are skipped before the tag is parsed, because they may contain ">" and quotes.
    if (html.substr(lt + 1, 3) == "!--") {
      const std::size_t end = html.find("-->", lt + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    const std::size_t gt = tag_end(html, lt + 1);
    if (gt == std::string_view::npos) break;
    std::string_view tag = html.substr(lt + 1, gt - lt - 1);
    pos = gt + 1;
    const bool closing = !tag.empty() && tag.front() == '/';
    while (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
    std::size_t name_end = 0;
    while (name_end < tag.size() && tag[name_end] != '/' && !space_at(tag, name_end, false)) ++name_end;
    const std::string name = ascii_lower(tag.substr(0, name_end));
    const std::string_view attrs = tag.substr(name_end);

    // A closing br is let through and handled like an opening one.
    if (closing && name != "br") {
      if (name == "table") {
        finish(rows, pending);
        // A table that gave no rows does not end the scan, so a later table can still be read.
        if (!rows.empty()) break;
        in_table = false;
      } else if (name == "td" || name == "th" || name == "tr") {
        finish(rows, pending);
      }
      continue;
    }
    if (name == "style" || name == "script") {
      const std::size_t end = closing_tag(html, pos, name);
      if (end == std::string_view::npos) break;
      // Resumes at the closing tag itself, so the style or script content is neither parsed as
      // tags nor added to a cell.
      pos = end;
    } else if (name == "table") {
      // A table opened inside another ends the scan; the cell around it keeps the text read so
      // far.
      if (in_table) break;
      in_table = true;
    } else if (name == "tr" && in_table) {
      // A new row also closes a cell whose end tag was left out, as a new cell does below.
      finish(rows, pending);
      rows.emplace_back();
    } else if ((name == "td" || name == "th") && in_table) {
      finish(rows, pending);
      if (rows.empty()) rows.emplace_back();
      Pending p;
      // The presence of x:num decides: if its value is unreadable, sdval is not tried.
      if (auto x = attr(attrs, "x:num")) {
        p.num = read_number(*x);
      } else if (auto sd = attr(attrs, "sdval")) {
        p.num = read_number(*sd);
      }
      p.span = read_span(attr(attrs, "colspan"));
      pending = std::move(p);
    } else if (name == "br") {
      // A line break becomes a space, which folding later merges with its neighbours.
      if (pending) pending->raw.push_back(' ');
    }
  }
  finish(rows, pending);
  return rows;
}

// Unlike cell text, the no-break space counts as white space here, so it compares equal to a plain
// one.
std::string normalized(std::string_view text) { return fold_space(text, true); }

// Builds a format code from the text a cell showed and keeps it only if it reproduces that text.
// For "$1,234.50" and 1234.5 the parts are a quoted "$", the grouped digits and two decimals.
std::optional<std::string> format_for(std::string_view text, double x) {
  const std::string s = normalized(text);
  const std::size_t first = s.find_first_of("0123456789");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = s.find_last_of("0123456789");
  std::string prefix = s.substr(0, first);
  const std::string number = s.substr(first, last - first + 1);
  const std::string suffix = s.substr(last + 1);
  // Anything else between the first and last digit, as in "12/05", means this is not a single
  // plain number.
  if (number.find_first_not_of("0123456789,.") != std::string::npos) return std::nullopt;
  if (x < 0) {
    // The format writes the minus sign of a negative number itself, so it must not stay in the
    // literal. Negatives shown in another way, such as in parentheses, get no format.
    if (prefix.empty() || prefix.front() != '-') return std::nullopt;
    prefix.erase(0, 1);
  }
  auto literal = [](const std::string& piece) {
    std::string out = "\"";
    for (char c : piece)
      if (c != '"') out.push_back(c);
    return out + "\"";
  };
  std::string code;
  if (!prefix.empty()) code += literal(prefix);
  code += number.find(',') != std::string::npos ? "#,##0" : "0";
  if (const std::size_t dot = number.find('.'); dot != std::string::npos) {
    code += '.';
    // One zero for each decimal shown, 30 at most.
    code.append(std::min<std::size_t>(number.size() - dot - 1, 30), '0');
  }
  if (!suffix.empty()) code += literal(suffix);
  auto shown = text_function(Value::number(x), code, DateSystem::D1900);
  // Formatting the number again settles it: 1.239 shown as "1.50" is rejected, because two
  // decimals give 1.24.
  if (!shown || normalized(*shown) != s) return std::nullopt;
  return code;
}

}  // namespace quorvane::clipboard
