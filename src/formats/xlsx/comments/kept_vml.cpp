// VML drawings are handled as text: they are often not well-formed XML, and only shapes move.
#include "formats/xlsx/comments/kept_vml.h"

#include <algorithm>
#include <span>

#include "formats/package/ooxml_names.h"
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

bool name_char(std::string_view s, std::size_t i) {
  const char c = s[i];
  return c != '>' && c != '/' && c != '=' && c != '"' && c != '\'' && c != '<' && !space_at(s, i);
}

// The prefix and local part of a qualified name.
std::pair<std::string_view, std::string_view> split_qname(std::string_view q) {
  const std::size_t colon = q.find(':');
  if (colon == std::string_view::npos) return {{}, q};
  return {q.substr(0, colon), q.substr(colon + 1)};
}

bool listed(const std::vector<std::string>& prefixes, std::string_view p) {
  return std::find(prefixes.begin(), prefixes.end(), p) != prefixes.end();
}

// One start or end tag of a text read as text: where its name and its end stand.
struct Tag {
  std::size_t begin = 0;      // the "<"
  std::size_t name = 0;       // the name's first byte
  std::size_t name_end = 0;
  std::size_t end = 0;        // one past the ">"
  bool closing = false;
  bool empty = false;         // "/>"
};

// The next start or end tag at or after `pos`; comments, processing instructions and
// declarations are passed over. A ">" inside a quoted attribute value does not end a start tag.
std::optional<Tag> next_tag(std::string_view s, std::size_t pos) {
  for (;;) {
    const std::size_t lt = s.find('<', pos);
    if (lt == std::string_view::npos || lt + 1 >= s.size()) return std::nullopt;
    if (s[lt + 1] == '!' || s[lt + 1] == '?') {
      const std::string_view close = s.substr(lt).starts_with("<!--") ? "-->" : ">";
      const std::size_t e = s.find(close, lt + 2);
      if (e == std::string_view::npos) return std::nullopt;
      pos = e + close.size();
      continue;
    }
    Tag t;
    t.begin = lt;
    t.closing = s[lt + 1] == '/';
    t.name = lt + (t.closing ? 2 : 1);
    std::size_t i = t.name;
    while (i < s.size() && name_char(s, i)) ++i;
    t.name_end = i;
    if (t.name_end == t.name) {
      pos = lt + 1;
      continue;
    }
    char quote = 0;
    for (; i < s.size(); ++i) {
      if (quote) {
        if (s[i] == quote) quote = 0;
      } else if (s[i] == '"' || s[i] == '\'') {
        quote = s[i];
      } else if (s[i] == '>') {
        break;
      }
    }
    if (i >= s.size()) return std::nullopt;
    t.empty = !t.closing && s[i - 1] == '/';
    t.end = i + 1;
    return t;
  }
}

// The attribute names of a start tag, as byte ranges of the text.
std::vector<std::pair<std::size_t, std::size_t>> attr_names(std::string_view s, const Tag& t) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t i = t.name_end;
  const std::size_t stop = t.end - 1;
  while (i < stop) {
    if (!name_char(s, i)) {
      ++i;
      continue;
    }
    const std::size_t from = i;
    while (i < stop && name_char(s, i)) ++i;
    out.emplace_back(from, i);
    while (i < stop && space_at(s, i)) ++i;
    if (i < stop && s[i] == '=') {
      ++i;
      while (i < stop && space_at(s, i)) ++i;
      if (i < stop && (s[i] == '"' || s[i] == '\'')) {
        const std::size_t close = s.find(s[i], i + 1);
        i = close == std::string_view::npos || close > stop ? stop : close + 1;
      }
    }
  }
  return out;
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

VmlNames VmlNames::of(std::string_view vml) {
  VmlNames n;
  n.v.clear();
  n.o.clear();
  n.x.clear();
  n.r.clear();
  static constexpr std::string_view key = "xmlns";
  for (std::size_t at = vml.find(key); at != std::string_view::npos; at = vml.find(key, at + 1)) {
    if (at == 0 || !space_at(vml, at - 1)) continue;
    std::size_t i = at + key.size();
    std::string_view prefix;
    if (i < vml.size() && vml[i] == ':') {
      const std::size_t from = ++i;
      while (i < vml.size() && name_char(vml, i)) ++i;
      prefix = vml.substr(from, i - from);
      if (prefix.empty()) continue;
    }
    while (i < vml.size() && space_at(vml, i)) ++i;
    if (i >= vml.size() || vml[i] != '=') continue;
    ++i;
    while (i < vml.size() && space_at(vml, i)) ++i;
    if (i >= vml.size() || (vml[i] != '"' && vml[i] != '\'')) continue;
    const std::size_t close = vml.find(vml[i], i + 1);
    if (close == std::string_view::npos) break;
    n.declared.emplace_back(std::string(prefix), std::string(vml.substr(i + 1, close - i - 1)));
  }
  for (const auto& [prefix, uri] : n.declared) {
    std::vector<std::string>* into = uri == names::ns_vml          ? &n.v
                                     : uri == names::ns_vml_office ? &n.o
                                     : uri == names::ns_vml_excel  ? &n.x
                                     : uri == names::ns_rel || uri == names::ns_rel_strict ? &n.r
                                                                                           : nullptr;
    if (into && !listed(*into, prefix)) into->push_back(prefix);
  }
  const auto usual = [&](std::vector<std::string>& list, std::string_view p) {
    if (!list.empty()) return;
    // A prefix the text binds to another namespace is that namespace's.
    for (const auto& d : n.declared)
      if (d.first == p) return;
    list.emplace_back(p);
  };
  usual(n.v, "v");
  usual(n.o, "o");
  usual(n.x, "x");
  usual(n.r, "r");
  return n;
}

std::string_view VmlNames::uri(std::string_view prefix) const {
  for (const auto& [p, u] : declared)
    if (p == prefix) return u;
  if (prefix == "v") return names::ns_vml;
  if (prefix == "o") return names::ns_vml_office;
  if (prefix == "x") return names::ns_vml_excel;
  if (prefix == "r") return names::ns_rel;
  return {};
}

namespace {

// The elements of the VML namespace of one of `locals`, outermost first, each as [begin, end):
// an element nested in a matching one is found too only when `nested` says so.
template <class Keep>
std::vector<std::pair<std::size_t, std::size_t>> vml_elements(std::string_view vml, const VmlNames& names,
                                                              std::span<const std::string_view> locals, Keep keep) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t pos = 0;
  while (const auto t = next_tag(vml, pos)) {
    pos = t->end;
    if (t->closing) continue;
    const std::string_view qname = vml.substr(t->name, t->name_end - t->name);
    const auto [prefix, local] = split_qname(qname);
    if (!listed(names.v, prefix) || std::find(locals.begin(), locals.end(), local) == locals.end()) continue;
    std::size_t end = t->end;
    if (!t->empty) {
      // The matching end tag, counting elements of the same name nested inside.
      std::size_t depth = 1;
      std::size_t at = t->end;
      bool closed = false;
      while (const auto u = next_tag(vml, at)) {
        at = u->end;
        if (vml.substr(u->name, u->name_end - u->name) != qname) continue;
        if (u->closing) {
          if (--depth == 0) {
            closed = true;
            break;
          }
        } else if (!u->empty) {
          ++depth;
        }
      }
      if (!closed) return out;
      end = at;
    }
    if (keep(vml.substr(t->begin, end - t->begin))) {
      out.emplace_back(t->begin, end);
      pos = end;
    }
  }
  return out;
}

// Whether a shape's client data is a note's.
bool draws_note(std::string_view shape) {
  return shape.find("ObjectType=\"Note\"") != std::string_view::npos ||
         shape.find("ObjectType='Note'") != std::string_view::npos;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> shape_spans(std::string_view vml) {
  static constexpr std::string_view shape[] = {"shape"};
  return vml_elements(vml, VmlNames::of(vml), shape, [](std::string_view) { return true; });
}

std::vector<std::pair<std::size_t, std::size_t>> note_spans(std::string_view vml) {
  return note_spans(vml, VmlNames::of(vml));
}

std::vector<std::pair<std::size_t, std::size_t>> note_spans(std::string_view vml, const VmlNames& names) {
  // The shape elements a note may be drawn with; a group is looked into, its shapes one by one.
  static constexpr std::string_view kinds[] = {"shape", "roundrect", "rect", "oval", "line", "polyline", "arc", "curve"};
  return vml_elements(vml, names, kinds, draws_note);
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

std::optional<NoteCell> note_cell(std::string_view shape, const VmlNames& names) {
  auto number = [&](std::string_view tag) -> std::optional<std::uint32_t> {
    std::size_t at = std::string_view::npos, from = 0;
    for (const std::string& p : names.x) {
      const std::string open = "<" + (p.empty() ? std::string() : p + ":") + std::string(tag) + ">";
      if (const std::size_t a = shape.find(open); a < at) {
        at = a;
        from = a + open.size();
      }
    }
    if (at == std::string_view::npos) return std::nullopt;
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

std::string with_usual_prefixes(std::string_view shape, const VmlNames& names) {
  // The prefix each namespace the writer knows takes, by the namespace a prefix stands for.
  const auto usual = [&](std::string_view prefix) -> std::optional<std::string_view> {
    const std::string_view uri = names.uri(prefix);
    if (uri == names::ns_vml) return "v";
    if (uri == names::ns_vml_office) return "o";
    if (uri == names::ns_vml_excel) return "x";
    if (uri == names::ns_rel || uri == names::ns_rel_strict) return "r";
    return std::nullopt;
  };
  std::string out;
  out.reserve(shape.size());
  std::size_t from = 0;
  std::vector<std::string_view> others;  // prefixes of other namespaces the shape uses
  bool uses_r = false;
  bool declares_r = false;
  // An element without a prefix is in the default namespace, an attribute without one in none.
  const auto rename = [&](std::size_t b, std::size_t e, bool element) {
    const std::string_view q = shape.substr(b, e - b);
    const auto [prefix, local] = split_qname(q);
    if (q.starts_with("xmlns")) {
      if (q == "xmlns:r") declares_r = true;
      return;
    }
    if ((!element && q.find(':') == std::string_view::npos) || prefix == "xml") return;
    const auto to = usual(prefix);
    if (!to) {
      if (!prefix.empty() && std::find(others.begin(), others.end(), prefix) == others.end()) others.push_back(prefix);
      return;
    }
    if (*to == "r") uses_r = true;
    out.append(shape.substr(from, b - from));
    out += *to;
    out += ':';
    out.append(local);
    from = e;
  };
  std::size_t pos = 0;
  std::optional<std::size_t> first_name_end;  // in `shape`
  while (const auto t = next_tag(shape, pos)) {
    pos = t->end;
    if (!first_name_end && !t->closing) first_name_end = t->name_end;
    rename(t->name, t->name_end, true);
    if (!t->closing)
      for (const auto& [b, e] : attr_names(shape, *t)) rename(b, e, false);
  }
  out.append(shape.substr(from));
  if (!first_name_end) return out;
  // Declarations the shape needs where it now stands: the drawing's for its other prefixes, and
  // the relationships' under "r".
  std::string decls;
  for (const std::string_view p : others) {
    const std::string own = "xmlns:" + std::string(p) + "=";
    if (shape.find(own) != std::string_view::npos) continue;
    for (const auto& [prefix, uri] : names.declared)
      if (prefix == p) {
        decls += " " + own + "\"" + uri + "\"";
        break;
      }
  }
  if (uses_r && !declares_r) decls += " xmlns:r=\"" + std::string(names::ns_rel) + "\"";
  if (decls.empty()) return out;
  // The first tag's name ends at the same place: nothing before it was renamed but that name.
  const std::size_t at = out.find_first_of(" \t\r\n/>", out.find('<') + 1);
  if (at == std::string::npos) return out;
  out.insert(at, decls);
  return out;
}

std::optional<std::string> declaring_usual_prefixes(std::string_view vml) {
  const VmlNames names = VmlNames::of(vml);
  std::string decls;
  for (const auto& [prefix, uri] : {std::pair{std::string_view("v"), names::ns_vml},
                                    std::pair{std::string_view("o"), names::ns_vml_office},
                                    std::pair{std::string_view("x"), names::ns_vml_excel}}) {
    bool bound = false;
    for (const auto& [p, u] : names.declared)
      if (p == prefix) {
        if (u != uri) return std::nullopt;
        bound = true;
      }
    if (!bound) decls += " xmlns:" + std::string(prefix) + "=\"" + std::string(uri) + "\"";
  }
  std::string out(vml);
  if (decls.empty()) return out;
  const auto root = next_tag(vml, 0);
  if (!root || root->closing) return std::nullopt;
  out.insert(root->name_end, decls);
  return out;
}

}  // namespace quorvane::kept
