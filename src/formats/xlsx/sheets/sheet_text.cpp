// Worksheet elements kept as written, and the text tools that take them apart and put them back.
#include "formats/xlsx/sheets/sheet_text.h"

#include "formats/package/ooxml_names.h"
#include "formats/package/xml_reader.h"

namespace quorvane {

std::vector<std::string_view> SheetText::all(std::string_view name) const {
  std::vector<std::string_view> out;
  for (const auto& [n, text] : elements)
    if (n == name) out.emplace_back(text);
  return out;
}

namespace raw {
namespace {

std::string_view local_of(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// Where the tag name of a start tag ends: at the first white space, "/" or ">".
std::size_t name_end(std::string_view tag) {
  std::size_t end = 1;
  while (end < tag.size() && !xml::is_xml_space(tag[end]) && tag[end] != '/' && tag[end] != '>') ++end;
  return end;
}

// Whether a markup-compatibility attribute (Requires, Ignorable, ...) names the prefix.
bool named_by_compatibility(std::string_view element, std::string_view prefix) {
  for (const std::string_view key : {"Requires=\"", "Ignorable=\"", "ProcessContent=\"", "MustUnderstand=\""})
    for (std::size_t at = element.find(key); at != std::string_view::npos; at = element.find(key, at + 1)) {
      const std::size_t from = at + key.size();
      const std::size_t end = element.find('"', from);
      if (end == std::string_view::npos) break;
      std::string_view v = element.substr(from, end - from);
      while (!v.empty()) {
        const std::size_t sp = v.find(' ');
        if (v.substr(0, sp) == prefix) return true;
        if (sp == std::string_view::npos) break;
        v.remove_prefix(sp + 1);
      }
    }
  return false;
}

bool uses_prefix(std::string_view element, std::string_view prefix) {
  if (named_by_compatibility(element, prefix)) return true;
  const std::string p = std::string(prefix) + ":";
  for (std::size_t at = element.find(p); at != std::string_view::npos; at = element.find(p, at + 1)) {
    if (at == 0) continue;
    const char before = element[at - 1];
    if (before == '<' || before == '/' || xml::is_xml_space(before)) {
      // "xmlns:p" declares the prefix; it is no use of it.
      if (at >= 6 && element.substr(at - 6, 6) == "xmlns:") continue;
      return true;
    }
  }
  return false;
}

}  // namespace

bool each_child(std::string_view element, const std::function<bool(const Child&)>& on) {
  xml::Reader reader(element);
  std::size_t depth = 0;
  Child open;
  std::size_t open_at = 0;
  for (;;) {
    const xml::Event e = reader.next();
    switch (e.kind) {
      case xml::Tok::Error:
        return false;
      case xml::Tok::Eof:
        return depth == 0;
      case xml::Tok::Start:
        if (depth == 1) {
          open = Child{e.name, local_of(e.name), e.raw, {}};
          open_at = e.offset;
        }
        ++depth;
        break;
      case xml::Tok::Empty:
        if (depth == 0) return true;
        if (depth == 1 && !on(Child{e.name, local_of(e.name), e.raw, e.raw})) return true;
        break;
      case xml::Tok::End:
        if (depth == 0) return false;
        if (--depth == 1) {
          open.text = element.substr(open_at, e.offset + e.raw.size() - open_at);
          if (!on(open)) return true;
        }
        if (depth == 0) return true;
        break;
      default:
        break;
    }
  }
}

std::vector<Child> children(std::string_view element) {
  std::vector<Child> out;
  if (!each_child(element, [&](const Child& c) {
        out.push_back(c);
        return true;
      }))
    return {};
  return out;
}

std::optional<Child> first_child(std::string_view element) {
  std::optional<Child> out;
  each_child(element, [&](const Child& c) {
    out = c;
    return false;
  });
  return out;
}

std::string_view start_tag(std::string_view element) {
  const std::size_t lt = element.find('<');
  if (lt == std::string_view::npos) return {};
  xml::Reader reader(element.substr(lt));
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) return e.raw;
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return {};
  }
}

std::vector<NsDecl> ns_decls(std::string_view tag) {
  std::vector<NsDecl> out;
  if (tag.size() < 2) return out;
  xml::AttrScan scan(tag.substr(name_end(tag)));
  xml::RawAttr a;
  for (auto step = scan.next(a); step != xml::AttrScan::Step::Done; step = scan.next(a)) {
    if (step != xml::AttrScan::Step::Attr || !xml::is_declaration(a.qname)) continue;
    if (a.value.find('"') != std::string_view::npos) continue;
    out.push_back(NsDecl{std::string(a.qname.substr(a.qname.size() == 5 ? 5 : 6)), std::string(a.value)});
  }
  return out;
}

namespace {

bool is_main(std::string_view uri) { return uri == names::ns_main || uri == names::ns_main_strict; }

// Whether a start tag declares the default namespace itself.
bool declares_default(std::string_view tag) {
  for (const NsDecl& d : ns_decls(tag))
    if (d.prefix.empty()) return true;
  return false;
}

// Whether the text names an element without a prefix: such an element is in the default namespace
// in force where the text stands.
bool names_unprefixed(std::string_view element) {
  xml::Reader reader(element);
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return false;
    if ((e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) && e.name.find(':') == std::string_view::npos)
      return true;
  }
}

// self_contained; `with_default` false leaves the default namespace alone (a list of attributes
// for a start tag the writer makes itself uses none).
std::string declared(std::string_view element, std::span<const NsDecl> scope, bool with_default) {
  const std::string_view tag = start_tag(element);
  if (tag.empty()) return std::string(element);
  std::string added;
  const NsDecl* default_ns = nullptr;
  // Innermost first: of two declarations of one prefix, the inner one is in force.
  for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
    const NsDecl& d = *it;
    if (d.prefix.empty()) {
      if (!default_ns) default_ns = &d;
      continue;
    }
    if (tag.find("xmlns:" + d.prefix + "=") != std::string_view::npos) continue;
    if (added.find(" xmlns:" + d.prefix + "=") != std::string::npos) continue;
    if (!uses_prefix(element, d.prefix)) continue;
    added += " xmlns:" + d.prefix + "=\"" + d.uri + "\"";
  }
  // The parts this markup goes back into have SpreadsheetML's main namespace as their default: an
  // element named without a prefix under another default keeps it only when told so here.
  if (with_default && default_ns && !is_main(default_ns->uri) && !declares_default(tag) && names_unprefixed(element))
    added += " xmlns=\"" + default_ns->uri + "\"";
  if (added.empty()) return std::string(element);
  // Made once at its length: inserted into a copy, a long element would be made twice over.
  const std::size_t at = static_cast<std::size_t>(tag.data() - element.data()) + name_end(tag);
  std::string out;
  out.reserve(element.size() + added.size());
  out.append(element.substr(0, at)).append(added).append(element.substr(at));
  return out;
}

}  // namespace

std::string self_contained(std::string_view element, std::span<const NsDecl> scope) {
  return declared(element, scope, true);
}

std::vector<NsDecl> ns_decls(const El& el) {
  std::vector<NsDecl> out;
  for (const auto& [name, value] : el.attrs)
    if (xml::is_declaration(name)) out.push_back(NsDecl{name.size() == 5 ? std::string() : name.substr(6), xml::esc_attr(value)});
  return out;
}

namespace {

// The namespace a prefix stands for in the scope (the innermost declaration); none when undeclared.
std::optional<std::string_view> uri_of(std::span<const NsDecl> scope, std::string_view prefix) {
  for (auto it = scope.rbegin(); it != scope.rend(); ++it)
    if (it->prefix == prefix) return std::string_view(it->uri);
  return std::nullopt;
}

// The namespace a prefix stands for on an element (the empty prefix: the default namespace): its
// own declaration, else the scope's. Looked up in place, since it is asked for every element and
// attribute written.
std::optional<std::string_view> uri_at(const El& el, std::span<const NsDecl> scope, std::string_view prefix) {
  for (const auto& [name, value] : el.attrs) {
    if (!xml::is_declaration(name)) continue;
    const std::string_view declared = name.size() == 5 ? std::string_view() : std::string_view(name).substr(6);
    if (declared == prefix) return std::string_view(value);
  }
  return uri_of(scope, prefix);
}

// Whether an attribute of an element can be written where `scope` is in force.
bool placed_at(const El& el, std::span<const NsDecl> scope, std::string_view qname) {
  const std::size_t colon = qname.rfind(':');
  if (colon == std::string_view::npos || xml::is_declaration(qname)) return true;
  const std::string_view prefix = qname.substr(0, colon);
  return prefix == "xml" || uri_at(el, scope, prefix).has_value();
}

}  // namespace

bool declares(const El& el) {
  for (const auto& [name, value] : el.attrs)
    if (xml::is_declaration(name)) return true;
  return false;
}

TreeText TreeText::inside(const El& el) const {
  TreeText in{scope};
  for (NsDecl& d : ns_decls(el)) in.scope.push_back(std::move(d));
  return in;
}

std::string TreeText::name(const El& el) const {
  const std::string_view prefix = el.prefix.view();
  if (prefix.empty()) return el.name;
  const auto uri = uri_at(el, scope, prefix);
  if (!uri) return el.name;
  // A main-namespace element goes back unprefixed only where the default namespace is the main one.
  const auto default_uri = uri_at(el, scope, "");
  if (is_main(*uri) && (!default_uri || is_main(*default_uri))) return el.name;
  return std::string(prefix) + ":" + el.name;
}

std::string TreeText::attrs(const El& el, const std::function<bool(std::string_view)>& keep) const {
  std::string out;
  for (const auto& [name, value] : el.attrs) {
    if ((keep && !keep(name)) || !placed_at(el, scope, name)) continue;
    out += ' ';
    out += name;
    out += "=\"";
    out += xml::esc_attr(value);
    out += '"';
  }
  return out;
}

std::string TreeText::attrs_declared(const El& el, const std::function<bool(std::string_view)>& keep) const {
  const std::string text = declared("<x" + attrs(el, keep) + "/>", inside(el).scope, false);
  return text.substr(2, text.size() - 4);
}

bool TreeText::placed(const El& el, std::string_view qname) const { return placed_at(el, scope, qname); }

std::string TreeText::self_contained(std::string_view text) const { return raw::self_contained(text, scope); }

std::optional<std::string_view> attr(std::string_view tag, std::string_view local) {
  if (tag.size() < 2) return std::nullopt;
  xml::AttrScan scan(tag.substr(name_end(tag)));
  xml::RawAttr a;
  for (auto step = scan.next(a); step != xml::AttrScan::Step::Done; step = scan.next(a))
    if (step == xml::AttrScan::Step::Attr && local_of(a.qname) == local && !a.qname.starts_with("xmlns"))
      return a.value;
  return std::nullopt;
}

std::string with_attr(std::string_view element, std::string_view local, std::string_view value) {
  std::string out(element);
  const std::string_view tag = start_tag(element);
  if (tag.empty()) return out;
  const std::size_t tag_at = static_cast<std::size_t>(tag.data() - element.data());
  if (const auto old = attr(tag, local)) {
    const std::size_t at = static_cast<std::size_t>(old->data() - element.data());
    out.replace(at, old->size(), value);
    return out;
  }
  std::size_t end = tag_at + tag.size() - 1;  // the ">"
  if (end > tag_at && out[end - 1] == '/') --end;
  out.insert(end, " " + std::string(local) + "=\"" + std::string(value) + "\"");
  return out;
}

std::string_view inner_text(std::string_view element) {
  const std::string_view tag = start_tag(element);
  if (tag.empty() || tag.ends_with("/>")) return {};
  const std::size_t from = static_cast<std::size_t>(tag.data() - element.data()) + tag.size();
  const std::size_t to = element.rfind("</");
  if (to == std::string_view::npos || to < from) return {};
  return element.substr(from, to - from);
}

}  // namespace raw
}  // namespace quorvane
