// What the kept-content matrix reads in a saved package: its parts, a sheet's part and the parts
// it relates to, and a namespace-aware check of each XML part (kept_matrix_moves.h says where the
// cells must have gone).
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package/package.h"
#include "formats/package/xml_reader.h"
#include "program_parts.h"

namespace quorvane::kept_matrix {

// ---- The saved package -------------------------------------------------------------------------

// XML text as it reads: the five entities written out.
inline std::string unescaped(std::string_view t) {
  static constexpr std::pair<std::string_view, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  std::string out;
  for (std::size_t i = 0; i < t.size();) {
    bool done = false;
    for (const auto& [name, c] : entities)
      if (t.substr(i, name.size()) == name) {
        out += c;
        i += name.size();
        done = true;
        break;
      }
    if (!done) out += t[i++];
  }
  return out;
}

using cli::testing::parts_of;

// The value of attribute `name` in the tag that starts at `at` ("" when it has none).
inline std::string attr(std::string_view text, std::size_t at, std::string_view name) {
  const std::size_t end = text.find('>', at);
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t k = text.substr(at, end - at).find(key);
  if (k == std::string_view::npos) return {};
  const std::size_t v = at + k + key.size();
  return std::string(text.substr(v, text.find('"', v) - v));
}

// A relationship's target as a part name: relative to the folder of the part that holds it.
inline std::string resolve(const std::string& from_part, std::string target) {
  if (target.starts_with("/")) return target.substr(1);
  std::string dir = from_part.substr(0, from_part.rfind('/') + 1);
  while (target.starts_with("../")) {
    target = target.substr(3);
    dir = dir.substr(0, dir.size() > 1 ? dir.rfind('/', dir.size() - 2) + 1 : 0);
  }
  return dir + target;
}

inline std::string rels_name(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// The target of relationship `id` of `part`, or the first whose type ends with "/" + `type`.
inline std::string related(const std::map<std::string, std::string>& parts, const std::string& part,
                           const std::string& id, const std::string& type = "") {
  const auto rels = parts.find(rels_name(part));
  if (rels == parts.end()) return {};
  const std::string& t = rels->second;
  for (std::size_t at = t.find("<Relationship "); at != std::string::npos; at = t.find("<Relationship ", at + 1)) {
    if (!id.empty() ? attr(t, at, "Id") == id : attr(t, at, "Type").ends_with("/" + type))
      return resolve(part, attr(t, at, "Target"));
  }
  return {};
}

// The part of the sheet named `sheet`, "" when the workbook has no such sheet.
inline std::string sheet_part(const std::map<std::string, std::string>& parts, const std::string& sheet) {
  const auto wb = parts.find("xl/workbook.xml");
  if (wb == parts.end()) return {};
  const std::string& t = wb->second;
  for (std::size_t at = t.find("<sheet "); at != std::string::npos; at = t.find("<sheet ", at + 1))
    if (unescaped(attr(t, at, "name")) == sheet) return related(parts, "xl/workbook.xml", attr(t, at, "r:id"));
  return {};
}

// The sheets' names in the workbook's order.
inline std::vector<std::string> sheet_names(const std::map<std::string, std::string>& parts) {
  std::vector<std::string> out;
  const auto wb = parts.find("xl/workbook.xml");
  if (wb == parts.end()) return out;
  const std::string& t = wb->second;
  for (std::size_t at = t.find("<sheet "); at != std::string::npos; at = t.find("<sheet ", at + 1))
    out.push_back(unescaped(attr(t, at, "name")));
  return out;
}

// ---- Namespace-well-formed ---------------------------------------------------------------------

// "" when `text` is well-formed XML (the reader itself refuses an attribute given twice) whose
// every element and attribute prefix is declared where it is used, else what is wrong and where.
inline std::string namespace_fault(std::string_view text) {
  xml::Reader reader(text);
  xml::NsScope scope;
  std::vector<std::string> open;
  bool rooted = false;
  const auto at = [&](const xml::Event& e) { return " at byte " + std::to_string(e.offset); };
  for (;;) {
    const xml::Event e = reader.next();
    switch (e.kind) {
      case xml::Tok::Error:
        return "not well-formed: " + reader.error() + " at byte " + std::to_string(reader.pos());
      case xml::Tok::Eof:
        if (!open.empty()) return "<" + open.back() + "> is never closed";
        return rooted ? "" : "no root element";
      case xml::Tok::Start:
      case xml::Tok::Empty: {
        if (open.empty() && rooted) return "a second root <" + std::string(e.name) + ">" + at(e);
        rooted = true;
        const std::size_t depth = open.size();
        std::vector<std::string_view> used;  // attribute names that must resolve
        xml::AttrScan scan(e.body);
        xml::RawAttr a;
        for (xml::AttrScan::Step s; (s = scan.next(a)) != xml::AttrScan::Step::Done;) {
          if (s == xml::AttrScan::Step::Malformed) return "a malformed attribute in <" + std::string(e.name) + ">" + at(e);
          if (const auto p = xml::NsScope::declared_prefix(a.qname)) {
            if (!p->empty() && a.value.empty()) return "prefix " + std::string(*p) + " declared empty" + at(e);
            scope.declare(depth, *p, a.value);
          } else {
            used.push_back(a.qname);
          }
        }
        const auto [prefix, local] = xml::NsScope::split(e.name);
        if (!prefix.empty() && !scope.uri(prefix))
          return "prefix " + std::string(prefix) + " of <" + std::string(e.name) + "> is not declared" + at(e);
        for (const std::string_view q : used) {
          const auto [p, l] = xml::NsScope::split(q);
          if (!p.empty() && !scope.uri(p))
            return "prefix " + std::string(p) + " of attribute " + std::string(q) + " is not declared" + at(e);
        }
        if (e.kind == xml::Tok::Start) {
          open.emplace_back(e.name);
        } else {
          scope.close(depth);
        }
        break;
      }
      case xml::Tok::End:
        if (open.empty() || open.back() != e.name)
          return "</" + std::string(e.name) + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">") + at(e);
        open.pop_back();
        scope.close(open.size());
        break;
      case xml::Tok::Ref: {
        static const std::set<std::string_view> known = {"lt", "gt", "amp", "quot", "apos"};
        if (!known.contains(e.name) && !e.name.starts_with("#")) return "unknown entity &" + std::string(e.name) + ";" + at(e);
        break;
      }
      case xml::Tok::Text:
      case xml::Tok::CData:
        if (open.empty() && e.body.find_first_not_of(" \t\r\n") != std::string_view::npos)
          return "text outside the root element" + at(e);
        break;
      default:
        break;
    }
  }
}

}  // namespace quorvane::kept_matrix
