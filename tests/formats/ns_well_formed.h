// A namespace-aware well-formedness check for the parts a save writes: every tag closed by its own
// end tag, one root, and every prefix an element or an attribute uses declared where it is used,
// with no attribute given twice by its expanded name.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package/package.h"
#include "formats/package/xml_reader.h"

namespace quorvane::test {

// The first fault of a part's text, none when a namespace-aware reader takes it as it stands.
inline std::optional<std::string> ns_fault(std::string_view text) {
  xml::Reader reader(text);
  xml::NsScope scope;
  std::vector<std::string_view> open;
  bool rooted = false;
  const auto where = [&](const xml::Event& e) { return " at byte " + std::to_string(e.offset); };
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Eof) break;
    if (e.kind == xml::Tok::Error) return "not well-formed: " + reader.error();
    if (e.kind == xml::Tok::End) {
      if (open.empty() || open.back() != e.name)
        return "</" + std::string(e.name) + "> closes " + (open.empty() ? std::string("nothing") : "<" + std::string(open.back()) + ">") + where(e);
      scope.close(open.size() - 1);
      open.pop_back();
      continue;
    }
    if (e.kind == xml::Tok::Text && open.empty() && e.body.find_first_not_of(" \t\r\n") != std::string_view::npos)
      return "text outside the root" + where(e);
    if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
    if (open.empty()) {
      if (rooted) return "a second root <" + std::string(e.name) + ">" + where(e);
      rooted = true;
    }
    const std::size_t depth = open.size();
    std::vector<xml::RawAttr> attrs;
    std::set<std::string_view> declared;
    xml::AttrScan scan(e.body);
    for (xml::RawAttr a;;) {
      const auto step = scan.next(a);
      if (step == xml::AttrScan::Step::Done) break;
      if (step == xml::AttrScan::Step::Malformed) return "a malformed attribute in <" + std::string(e.name) + ">" + where(e);
      if (const auto p = xml::NsScope::declared_prefix(a.qname)) {
        if (!declared.insert(*p).second) return "xmlns:" + std::string(*p) + " declared twice" + where(e);
        if (!p->empty() && a.value.empty()) return "xmlns:" + std::string(*p) + " bound to no namespace" + where(e);
        scope.declare(depth, *p, a.value);
      } else {
        attrs.push_back(a);
      }
    }
    const auto [prefix, local] = xml::NsScope::split(e.name);
    if (!prefix.empty() && !scope.uri(prefix)) {
      scope.close(depth);
      return "<" + std::string(e.name) + "> uses the undeclared prefix " + std::string(prefix) + where(e);
    }
    std::set<std::pair<std::string, std::string_view>> names;
    for (const xml::RawAttr& a : attrs) {
      const auto [ap, al] = xml::NsScope::split(a.qname);
      const auto uri = ap.empty() ? std::optional<std::string_view>("") : scope.uri(ap);
      if (!uri) return "attribute " + std::string(a.qname) + " of <" + std::string(e.name) + "> uses an undeclared prefix" + where(e);
      if (!names.emplace(std::string(*uri), al).second)
        return "attribute " + std::string(a.qname) + " of <" + std::string(e.name) + "> given twice" + where(e);
    }
    if (e.kind == xml::Tok::Start) open.push_back(e.name);
    else scope.close(depth);
  }
  if (!open.empty()) return "<" + std::string(open.back()) + "> is not closed";
  if (!rooted) return "no root element";
  return std::nullopt;
}

// The faults of every XML part of a package (by part name), empty when a namespace-aware reader
// takes all of them.
inline std::map<std::string, std::string> ns_faults(const std::string& package) {
  std::map<std::string, std::string> out;
  auto pkg = Package::open(package);
  if (!pkg) return {{"(package)", "does not open"}};
  for (const std::string& name : pkg->entry_names()) {
    if (!(name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml"))) continue;
    auto bytes = pkg->read(name);
    if (!bytes || !*bytes) {
      out.emplace(name, "cannot be read");
      continue;
    }
    if (auto fault = ns_fault(**bytes)) out.emplace(name, *fault);
  }
  return out;
}

}  // namespace quorvane::test
