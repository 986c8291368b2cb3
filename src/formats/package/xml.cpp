// The elements of the tree: start tags made into elements and nodes, references undone, attribute
// values normalised, a part's bytes as UTF-8. The tree builder is xml_tree.cpp.
#include "formats/package/xml.h"

#include "core/text.h"
#include "formats/package/utf8.h"
#include "formats/package/xml_entities.h"
#include "formats/package/xml_node.h"

namespace quorvane {
namespace xml {
namespace {

using xlsx_detail::append_cp;

bool is_ascii_plain(std::string_view s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;
  }
  return true;
}

// A name as its text: as written when it is plain ASCII, invalid UTF-8 replaced otherwise.
std::string name_text(std::string_view name) {
  if (is_ascii_plain(name)) return std::string(name);
  return xlsx_detail::lossy(name);
}

void assign_name(std::string& out, std::string_view name) {
  if (is_ascii_plain(name)) {
    out.assign(name);
  } else {
    out = xlsx_detail::lossy(name);
  }
}

// The prefix of a qualified name: everything before its last ":".
std::string_view prefix_of(std::string_view qname) {
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

// Attribute-value normalisation: references undone and white space normalised. A reference no
// reader here undoes (an entity a document type declares, a "&" without its ";") stays as written
// while the others around it are undone, as in character data; undecodable bytes are replaced.
// True when a reference stayed so.
bool normalise_attr(std::string_view v, std::string& out) {
  out.reserve(v.size());
  bool kept = false;
  std::size_t i = 0;
  const std::size_t n = v.size();
  while (i < n) {
    const char c = v[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '&') {
      const std::size_t semi = v.find(';', i + 1);
      if (semi != std::string_view::npos && resolve_ref(v.substr(i + 1, semi - i - 1), out)) {
        i = semi + 1;
        continue;
      }
      kept = true;
      out += '&';
      ++i;
    } else if (c == '\r') {
      out += ' ';
      i += (i + 1 < n && v[i + 1] == '\n') ? 2 : 1;
    } else if (c == '\t' || c == '\n') {
      out += ' ';
      ++i;
    } else if (u < 0x80) {
      out += c;
      ++i;
    } else {
      const std::size_t len = xlsx_detail::utf8_seq(v, i);
      if (len == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
        continue;
      }
      out.append(v.substr(i, len));
      i += len;
    }
  }
  return kept;
}

bool needs_attr_work(std::string_view v) {
  for (const char c : v) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '&' || c == '\t' || c == '\n' || c == '\r' || u >= 0x80) return true;
  }
  return false;
}

}  // namespace

bool resolve_ref(std::string_view name, std::string& out) {
  if (name.size() >= 2 && name[0] == '#') {
    std::uint32_t cp = 0;
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits[0] == 'x') {
      digits.remove_prefix(1);
      base = 16;
    }
    if (digits.empty()) return false;
    for (const char c : digits) {
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (base == 16 && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (base == 16 && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return false;
      }
      cp = cp * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
      if (cp > 0x10FFFF) return false;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    append_cp(out, cp);
    return true;
  }
  if (name == "lt") {
    out += '<';
  } else if (name == "gt") {
    out += '>';
  } else if (name == "amp") {
    out += '&';
  } else if (name == "quot") {
    out += '"';
  } else if (name == "apos") {
    out += '\'';
  } else {
    return false;
  }
  return true;
}

// The next attribute that is kept: malformed ones are passed over. Namespace declarations are
// kept, so that markup written back from the tree can declare what it uses.
bool next_kept_attr(AttrScan& scan, RawAttr& a) {
  for (;;) {
    const auto step = scan.next(a);
    if (step == AttrScan::Step::Done) return false;
    if (step == AttrScan::Step::Malformed) continue;
    return true;
  }
}

// An attribute's value with references undone and white space normalised; undecodable bytes
// are replaced rather than refused, and a reference to an entity no reader here knows is noted.
void attr_value(std::string_view raw, std::string& out) {
  if (!needs_attr_work(raw)) {
    out.assign(raw);
  } else if (normalise_attr(raw, out)) {
    ForeignRefs::note_in_value(raw);
  }
}

El start_el(const Event& tag) {
  El el;
  el.name = name_text(local_name(tag.name));
  if (const std::string_view prefix = prefix_of(tag.name); !prefix.empty())
    el.prefix = is_ascii_plain(prefix) ? Prefix(prefix) : Prefix(xlsx_detail::lossy(prefix));
  AttrScan scan(tag.body);
  // The kept attributes are found first and the list is made at their number: a tree holds many
  // elements with one or two attributes, which room reserved for more would waste.
  constexpr std::size_t first = 8;
  RawAttr found[first];
  std::size_t n = 0;
  while (n < first && next_kept_attr(scan, found[n])) ++n;
  if (n == 0) return el;
  el.attrs.reserve(n);
  const auto keep = [&](const RawAttr& a) {
    auto& [name, value] = el.attrs.emplace_back(name_text(a.qname), std::string());
    attr_value(a.value, value);
  };
  for (std::size_t i = 0; i < n; ++i) keep(found[i]);
  for (RawAttr a; next_kept_attr(scan, a);) keep(a);
  return el;
}

bool is_read_extension(std::string_view uri) {
  for (const std::string_view known : read_extensions)
    if (iequals_ascii(uri, known)) return true;
  return false;
}

std::uint32_t NodePool::open(const Event& tag) {
  if (used_ == nodes_.size()) nodes_.emplace_back();
  const std::uint32_t i = used_++;
  Item& it = nodes_[i];
  assign_name(it.name, local_name(tag.name));
  it.text.clear();
  it.first = it.last = it.next = none;
  it.attrs_begin = attrs_used_;
  AttrScan scan(tag.body);
  RawAttr a;
  while (next_kept_attr(scan, a)) {
    if (attrs_used_ == attrs_.size()) attrs_.emplace_back();
    auto& [name, value] = attrs_[attrs_used_++];
    assign_name(name, a.qname);
    value.clear();
    attr_value(a.value, value);
  }
  it.attrs_end = attrs_used_;
  open_.push_back(i);
  return i;
}

void NodePool::link(std::uint32_t child) {
  Item& parent = nodes_[open_.back()];
  if (parent.last == none) {
    parent.first = child;
  } else {
    nodes_[parent.last].next = child;
  }
  parent.last = child;
}

std::string_view to_utf8(std::string_view bytes, std::string& storage) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const std::size_t n = bytes.size();
  if (n >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return bytes.substr(3);
  if (n >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    storage = xlsx_detail::utf16_to_utf8(bytes.substr(2), false);
    return storage;
  }
  if (n >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    storage = xlsx_detail::utf16_to_utf8(bytes.substr(2), true);
    return storage;
  }
  if (n >= 4 && b(0) != 0 && b(1) == 0 && b(3) == 0) {
    storage = xlsx_detail::utf16_to_utf8(bytes, false);
    return storage;
  }
  if (n >= 4 && b(0) == 0 && b(1) != 0 && b(2) == 0) {
    storage = xlsx_detail::utf16_to_utf8(bytes, true);
    return storage;
  }
  return bytes;
}

}  // namespace xml
}  // namespace quorvane
