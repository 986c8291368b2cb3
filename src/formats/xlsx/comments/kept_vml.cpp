// VML drawings are handled as text: they are often not well-formed XML, and only shapes move.
#include "formats/xlsx/comments/kept_vml.h"

#include <algorithm>

#include "formats/package/utf8.h"

namespace quorvane::kept {
namespace {

// Whether the code point at s[i] is white space in the Unicode sense.
bool space_at(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  if (xlsx_detail::utf8_seq(s, i) == 0) return false;
  std::size_t j = i;
  const char32_t cp = xlsx_detail::next_cp(s, j);
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Where a relationship id stands in a start tag: the value's first byte and its end.
struct IdValue {
  std::size_t begin;
  std::size_t end;
};

// Whether an attribute names a relationship: VML writes o:relid, and may use the relationship
// namespace's attributes under the prefix "r".
bool names_rel(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view local = qname.substr(colon + 1);
  return local == "relid" || (qname.substr(0, colon) == "r" && (local == "id" || local == "pict" || local == "href"));
}

// The values of the attributes naming relationships in the start tags of a text, in order. VML
// may repeat an attribute or quote with apostrophes, so the tags are read as text.
std::vector<IdValue> id_values(std::string_view text) {
  std::vector<IdValue> out;
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    ++pos;
    if (pos >= text.size() || text[pos] == '/' || text[pos] == '!' || text[pos] == '?') continue;
    // Past the tag's name, then one attribute at a time up to the end of the tag.
    while (pos < text.size() && !space_at(text, pos) && text[pos] != '>' && text[pos] != '/') ++pos;
    while (pos < text.size() && text[pos] != '>') {
      if (space_at(text, pos) || text[pos] == '/') {
        ++pos;
        continue;
      }
      const std::size_t name = pos;
      while (pos < text.size() && text[pos] != '=' && text[pos] != '>' && !space_at(text, pos)) ++pos;
      const std::string_view qname = text.substr(name, pos - name);
      while (pos < text.size() && space_at(text, pos)) ++pos;
      if (pos >= text.size() || text[pos] != '=') continue;
      ++pos;
      while (pos < text.size() && space_at(text, pos)) ++pos;
      if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) continue;
      const char quote = text[pos++];
      const std::size_t close = text.find(quote, pos);
      if (close == std::string_view::npos) return out;
      if (names_rel(qname)) out.push_back(IdValue{pos, close});
      pos = close + 1;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> rel_ids(std::string_view shape) {
  std::vector<std::string> out;
  for (const IdValue& v : id_values(shape)) {
    std::string id(shape.substr(v.begin, v.end - v.begin));
    if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

std::string with_rel_ids(std::string_view shape, const std::map<std::string, std::string>& ids) {
  std::string out;
  std::size_t from = 0;
  for (const IdValue& v : id_values(shape)) {
    const auto it = ids.find(std::string(shape.substr(v.begin, v.end - v.begin)));
    if (it == ids.end()) continue;
    out.append(shape.substr(from, v.begin - from));
    out += it->second;
    from = v.end;
  }
  out.append(shape.substr(from));
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> shape_spans(std::string_view vml) {
  static constexpr std::string_view open = "<v:shape";
  static constexpr std::string_view close = "</v:shape>";
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = vml.find(open, pos);
    if (at == std::string_view::npos) return out;
    const std::size_t after = at + open.size();
    if (after >= vml.size()) return out;
    if (!(vml[after] == '/' || vml[after] == '>' || space_at(vml, after))) {
      pos = after;
      continue;
    }
    const std::size_t gt = vml.find('>', after);
    if (gt == std::string_view::npos) return out;
    std::size_t end;
    if (vml[gt - 1] == '/') {
      end = gt + 1;
    } else {
      const std::size_t c = vml.find(close, gt + 1);
      if (c == std::string_view::npos) return out;
      end = c + close.size();
    }
    out.emplace_back(at, end);
    pos = end;
  }
}

std::vector<std::pair<std::size_t, std::size_t>> note_spans(std::string_view vml) {
  // The shape elements a note may be drawn with; the search is textual, like shape_spans.
  static constexpr std::string_view kinds[] = {"shape", "roundrect", "rect", "oval", "line", "polyline", "arc", "curve"};
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = vml.find("<v:", pos);
    if (at == std::string_view::npos) return out;
    std::size_t name_end = at + 3;
    while (name_end < vml.size() && vml[name_end] != '>' && vml[name_end] != '/' && !space_at(vml, name_end))
      ++name_end;
    const std::string_view name = vml.substr(at + 3, name_end - at - 3);
    bool shape = false;
    for (const std::string_view k : kinds) shape = shape || name == k;
    if (!shape || name_end >= vml.size()) {
      pos = at + 3;
      continue;
    }
    const std::size_t gt = vml.find('>', name_end);
    if (gt == std::string_view::npos) return out;
    std::size_t end;
    if (vml[gt - 1] == '/') {
      end = gt + 1;
    } else {
      const std::string close = "</v:" + std::string(name) + ">";
      const std::size_t c = vml.find(close, gt + 1);
      if (c == std::string_view::npos) return out;
      end = c + close.size();
    }
    if (vml.substr(at, end - at).find("ObjectType=\"Note\"") != std::string_view::npos) {
      out.emplace_back(at, end);
      pos = end;
    } else {
      pos = gt + 1;  // a group's shapes are looked at one by one
    }
  }
}

std::string strip_notes(std::string_view vml) {
  std::string out;
  out.reserve(vml.size());
  std::size_t from = 0;
  for (const auto& [b, e] : note_spans(vml)) {
    out.append(vml.substr(from, b - from));
    from = e;
  }
  out.append(vml.substr(from));
  return out;
}

std::optional<NoteCell> note_cell(std::string_view shape) {
  auto number = [&](std::string_view tag) -> std::optional<std::uint32_t> {
    const std::string open = "<x:" + std::string(tag) + ">";
    const std::size_t at = shape.find(open);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t from = at + open.size();
    const std::size_t end = shape.find('<', from);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view v = shape.substr(from, end - from);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\n' || v.front() == '\r' || v.front() == '\t'))
      v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\r' || v.back() == '\t'))
      v.remove_suffix(1);
    std::uint64_t n = 0;
    if (v.empty() || v.size() > 9) return std::nullopt;
    for (const char c : v) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return static_cast<std::uint32_t>(n);
  };
  const auto row = number("Row");
  const auto col = number("Column");
  if (!row || !col) return std::nullopt;
  return NoteCell{*row, *col};
}

std::string with_shape_number(std::string_view shape, std::uint64_t number) {
  std::string out(shape);
  const std::size_t gt = out.find('>');
  const std::string id = "_x0000_s" + std::to_string(number);
  for (const std::string_view key : {std::string_view(" id=\""), std::string_view("o:spid=\"")}) {
    const std::size_t at = out.find(key);
    if (at == std::string::npos || at > gt) continue;
    const std::size_t from = at + key.size();
    const std::size_t end = out.find('"', from);
    if (end == std::string::npos) continue;
    out.replace(from, end - from, id);
  }
  return out;
}

std::vector<std::uint64_t> shape_numbers(std::string_view vml) {
  static constexpr std::string_view mark = "_x0000_s";
  std::vector<std::uint64_t> out;
  for (std::size_t at = vml.find(mark); at != std::string_view::npos; at = vml.find(mark, at + 1)) {
    std::size_t i = at + mark.size();
    std::uint64_t n = 0;
    std::size_t digits = 0;
    while (i < vml.size() && digits < 18 && vml[i] >= '0' && vml[i] <= '9') {
      n = n * 10 + static_cast<std::uint64_t>(vml[i] - '0');
      ++i;
      ++digits;
    }
    if (digits > 0) out.push_back(n);
  }
  return out;
}

}  // namespace quorvane::kept
