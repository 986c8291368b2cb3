// Content types and relationships of an XLSB package through the XML tokenizer, with namespaces;
// and is_xlsb, which tells an XLSB package from an XLSX one.
#include "formats/xlsb/package_meta.h"

#include <algorithm>
#include <optional>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/package/xml_reader.h"
#include "formats/sniff.h"
#include "formats/xlsb/records.h"

namespace quorvane {
namespace xlsb {
namespace {

// Counts open ancestors, with the root at depth 0: an element that already has 256 elements open
// around it is refused, so depths 0 to 255 are accepted.
constexpr std::size_t max_metadata_depth = 256;
// Size limit handed to the package reader for the content types and for each relationships part;
// record parts read through required() get the far larger limit below.
constexpr std::uint64_t max_metadata_bytes = 1'048'576;
constexpr std::uint64_t max_record_part = 536'870'912;

// Relationship-type namespaces, each followed by "/" and the short name: transitional, Strict,
// and the 2006 vendor namespace of macro sheets.
constexpr std::string_view rel_prefixes[] = {names::rel_office, names::ns_rel_strict, names::rel_office_2006};

// One namespace declaration in scope. metadata() keeps these as a stack, so inner declarations sit
// behind outer ones and leave first.
struct Binding {
  std::string prefix;  // "" for the default namespace
  std::string uri;
  // Number of elements that were open around the declaring element; closing that element drops its
  // bindings by this number.
  std::size_t depth;
};

// Turns a raw attribute value into its final text. Literal tabs and line breaks become spaces,
// while text that a reference resolves to is appended as it is and skips that mapping. An
// unterminated or unresolvable reference, or a bare "<", fails the whole value.
Result<std::string, IoError> attr_value(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    if (c == '&') {
      const std::size_t semi = raw.find(';', i + 1);
      if (semi == std::string_view::npos || !xml::resolve_ref(raw.substr(i + 1, semi - i - 1), out))
        return Err{IoError::xml("undefined reference in attribute value")};
      i = semi + 1;
    } else if (c == '<') {
      return Err{IoError::xml("\"<\" in attribute value")};
    } else if (c == '\r') {
      // A CR LF pair counts as one line break: "a", CR, LF, "b" gives "a b" with a single space.
      out += ' ';
      i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
    } else {
      out += (c == '\t' || c == '\n') ? ' ' : c;
      ++i;
    }
  }
  return out;
}

// Searches from the newest binding back, so an inner declaration hides an outer one with the same
// prefix. The pointer goes into the vector and holds only until bindings are next pushed or
// popped. Null means the prefix is unbound.
const std::string* lookup(const std::vector<Binding>& bindings, std::string_view prefix) {
  for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
    if (it->prefix == prefix) return &it->uri;
  return nullptr;
}

bool all_space(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return xml::is_xml_space(c); });
}

// A part name as a comparison key: slashes unified, "." and ".." walked, ASCII case folded.
std::string part_key(std::string_view name) { return ascii_lower(package::resolve("", name)); }

}  // namespace

const std::string* Entry::attr(std::string_view key) const {
  for (const auto& [k, v] : attrs)
    if (k == key) return &v;
  return nullptr;
}

// Walks the tokens once, keeping a stack of open names and a stack of namespace bindings. Only
// elements directly under the root and in the root's namespace become entries; everything else is
// still checked for nesting, prefixes and attribute syntax. The first fault discards all entries.
Result<std::vector<Entry>, IoError> metadata(std::string_view bytes, MetadataKind kind) {
  const bool types = kind == MetadataKind::ContentTypes;
  const std::string_view root_name = types ? "Types" : "Relationships";
  const std::string_view root_ns = types ? names::ns_content_types : names::ns_package_rels;
  // Must outlive the loop: text may view into this buffer, and the open-name stack holds views
  // taken from the tokens.
  std::string storage;
  const std::string_view text = xml::to_utf8(bytes, storage);
  // Ids and targets reach part lookups and messages, so they must be text.
  if (auto fault = xlsx_detail::utf8_first_fault(text))
    return Err{IoError::xml("cannot decode input using UTF-8: " + xlsx_detail::utf8_fault_text(*fault))};
  xml::Reader reader(text);
  std::vector<Binding> bindings;
  std::vector<std::string_view> open;  // qualified names of the open elements
  std::vector<Entry> entries;
  bool had_root = false;
  for (;;) {
    const xml::Event ev = reader.next();
    switch (ev.kind) {
      case xml::Tok::Start:
      case xml::Tok::Empty: {
        // Taken before the element itself is pushed: 0 is the root, 1 a possible entry.
        const std::size_t depth = open.size();
        if (depth >= max_metadata_depth) return Err{invalid("package metadata is nested too deeply")};
        if (depth == 0 && had_root) return Err{invalid("invalid package metadata root")};
        std::vector<std::pair<std::string, std::string>> attrs;
        xml::AttrScan scan(ev.body);
        xml::RawAttr a;
        // All attributes are read before the element's own prefix is looked up, because a
        // declaration applies to the element that carries it, even when it comes last.
        for (;;) {
          const auto step = scan.next(a);
          if (step == xml::AttrScan::Step::Done) break;
          if (step == xml::AttrScan::Step::Malformed) return Err{IoError::xml("malformed attribute at byte " + std::to_string(ev.offset))};
          auto value = attr_value(a.value);
          if (!value) return Err{value.error()};
          if (a.qname == "xmlns") {
            bindings.push_back({"", std::move(*value), depth});
          } else if (a.qname.starts_with("xmlns:")) {
            bindings.push_back({std::string(a.qname.substr(6)), std::move(*value), depth});
          } else if (a.qname.find(':') == std::string_view::npos) {
            // Prefixed attributes are left out of the entry, though their values have already been
            // checked.
            attrs.emplace_back(std::string(a.qname), std::move(*value));
          }
        }
        const std::size_t colon = ev.name.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : ev.name.substr(0, colon);
        const std::string_view local = colon == std::string_view::npos ? ev.name : ev.name.substr(colon + 1);
        const std::string* uri = lookup(bindings, prefix);
        // An unprefixed name without a default namespace is legal and simply belongs to no
        // namespace; a prefix without a binding is an error.
        if (!uri && !prefix.empty()) return Err{IoError::xml("unbound namespace prefix at byte " + std::to_string(ev.offset))};
        const bool in_ns = uri && *uri == root_ns;
        if (depth == 0) {
          if (local != root_name || !in_ns) return Err{invalid("invalid package metadata root")};
          had_root = true;
        } else if (depth == 1 && in_ns) {
          entries.push_back(Entry{std::string(local), std::move(attrs)});
        }
        // An empty element gets no end event, so its bindings are dropped here rather than in the
        // End case.
        if (ev.kind == xml::Tok::Start) {
          open.push_back(ev.name);
        } else {
          while (!bindings.empty() && bindings.back().depth >= depth) bindings.pop_back();
        }
        break;
      }
      case xml::Tok::End:
        if (open.empty()) return Err{invalid("unexpected metadata end")};
        // Compares qualified names, so two prefixes bound to the same namespace still do not match
        // each other.
        if (ev.name != open.back()) return Err{IoError::xml("mismatched end tag at byte " + std::to_string(ev.offset))};
        // Popping first makes open.size() the closed element's own depth. Closing a child of the
        // root takes it from 2 to 1, which drops bindings of depth 1 and keeps the root's at 0.
        open.pop_back();
        while (!bindings.empty() && bindings.back().depth >= open.size()) bindings.pop_back();
        break;
      case xml::Tok::Text:
        if (open.empty() && !all_space(ev.body)) return Err{invalid("text outside package metadata")};
        break;
      case xml::Tok::Ref:
      case xml::Tok::CData:
        // Outside the root even a reference or CDATA section that yields only whitespace is
        // refused, unlike plain text.
        if (open.empty()) return Err{invalid("text outside package metadata")};
        break;
      case xml::Tok::Doctype:
        return Err{invalid("DOCTYPE in package metadata is unsupported")};
      case xml::Tok::Comment:
      case xml::Tok::Pi:
      case xml::Tok::Decl:
        break;
      case xml::Tok::Error:
        return Err{IoError::xml(reader.error() + " at byte " + std::to_string(reader.pos()))};
      case xml::Tok::Eof:
        // Input without any element also ends here, since had_root is still false.
        if (!had_root || !open.empty()) return Err{invalid("incomplete package metadata")};
        return entries;
    }
  }
}

Result<std::vector<Entry>, IoError> content_types(Package& pkg) {
  auto bytes = pkg.read_limited("[Content_Types].xml", max_metadata_bytes);
  if (!bytes) return Err{bytes.error()};
  // Two levels of failure: the result carries a read error, the value inside it is empty when the
  // part is absent.
  if (!*bytes) return Err{invalid("missing content types")};
  return metadata(**bytes, MetadataKind::ContentTypes);
}

// The first matching Override decides alone. If it lacks a ContentType the check fails, without
// falling back to the Default entries.
Result<void, IoError> check_type(const std::vector<Entry>& types, std::string_view part, std::string_view expected) {
  const std::string key = part_key(part);
  const Entry* decider = nullptr;
  for (const Entry& e : types) {
    if (e.name != "Override") continue;
    const std::string* name = e.attr("PartName");
    if (name && part_key(*name) == key) {
      decider = &e;
      break;
    }
  }
  if (!decider) {
    const std::size_t dot = part.rfind('.');
    // "xl/workbook.bin" gives "bin"; a name without a dot is compared whole.
    const std::string_view ext = dot == std::string_view::npos ? part : part.substr(dot + 1);
    for (const Entry& e : types) {
      if (e.name != "Default") continue;
      const std::string* extension = e.attr("Extension");
      if (extension && iequals_ascii(*extension, ext)) {
        decider = &e;
        break;
      }
    }
  }
  const std::string* type = decider ? decider->attr("ContentType") : nullptr;
  if (!type || !iequals_ascii(*type, expected))
    return Err{invalid("wrong or missing content type for " + std::string(part))};
  return {};
}

// Any faulty Relationship fails the whole part instead of being skipped. Entries with other names
// are ignored.
Result<std::vector<Rel>, IoError> relationships(Package& pkg, std::string_view part) {
  auto bytes = pkg.read_limited(package::rels_part_name(part), max_metadata_bytes);
  if (!bytes) return Err{bytes.error()};
  if (!*bytes) return Err{invalid("missing relationships for " + std::string(part))};
  auto entries = metadata(**bytes, MetadataKind::Relationships);
  if (!entries) return Err{entries.error()};
  // Internal targets are relative to the folder of the source part, not to the folder of the
  // relationships part.
  const std::string folder = package::split_dir(part).first;
  std::vector<Rel> rels;
  for (const Entry& e : *entries) {
    if (e.name != "Relationship") continue;
    const std::string* id = e.attr("Id");
    if (!id || id->empty()) return Err{invalid("relationship has no ID")};
    // IDs are compared exactly, so two that differ only in letter case count as distinct.
    if (std::any_of(rels.begin(), rels.end(), [&](const Rel& r) { return r.id == *id; }))
      return Err{invalid("duplicate relationship ID")};
    const std::string* type = e.attr("Type");
    if (!type) return Err{invalid("relationship has no type")};
    const std::string* target = e.attr("Target");
    if (!target) return Err{invalid("relationship has no target")};
    Rel r;
    r.id = *id;
    // Stands unless a known prefix matches below, so an unknown type keeps its full text.
    r.kind = "unsupported:" + *type;
    for (const std::string_view prefix : rel_prefixes) {
      // The slash test stops a longer namespace that merely begins with the prefix from matching;
      // a type equal to the bare prefix stays unsupported.
      if (type->starts_with(prefix) && type->size() > prefix.size() && (*type)[prefix.size()] == '/') {
        r.kind = type->substr(prefix.size() + 1);
        break;
      }
    }
    const std::string* mode = e.attr("TargetMode");
    // Only the exact spelling "External" counts; a missing or different mode makes the target
    // internal.
    r.external = mode && *mode == "External";
    // An external target stays as written, because it does not name a part of the package.
    r.target = r.external ? *target : package::resolve(folder, *target);
    rels.push_back(std::move(r));
  }
  return rels;
}

// Only absence fails: a part that exists but has no bytes comes back as an empty string.
Result<std::string, IoError> required(Package& pkg, std::string_view part) {
  auto bytes = pkg.read_limited(part, max_record_part);
  if (!bytes) return Err{bytes.error()};
  if (!*bytes) return Err{invalid("missing part " + std::string(part))};
  return std::move(**bytes);
}

}  // namespace xlsb

// Every failure on the way, from opening the package to reading its metadata, gives false, so the
// caller cannot tell a damaged package from one of another format.
bool is_xlsb(std::string_view bytes) {
  auto pkg = Package::open(bytes);
  if (!pkg) return false;
  auto types = xlsb::content_types(*pkg);
  if (!types) return false;
  auto rels = xlsb::relationships(*pkg, "");
  if (!rels) return false;
  const Rel* main = nullptr;
  for (const Rel& r : *rels) {
    if (r.kind != "officeDocument") continue;
    // Two main documents leave no single part to judge by, so the answer is false even if both
    // have the right type.
    if (main) return false;
    main = &r;
  }
  if (!main || main->external) return false;
  return static_cast<bool>(xlsb::check_type(*types, main->target, xlsb::ct_main));
}

}  // namespace quorvane
