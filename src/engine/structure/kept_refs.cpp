// The register's rows for references inside drawing markup and sparkline groups kept as read: a
// shape's text linked to a cell (`textlink`) and a sparkline group's date axis (its own `xm:f`).
// The markup goes back as read, so what it names must follow every edit as a formula does.
#include "engine/structure/kept_refs.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/entries.h"
#include "engine/structure/kept_cells.h"
#include "formats/package/xml.h"
#include "formats/package/xml_reader.h"

namespace quorvane::structure {

std::string markup_text(std::string_view s) {
  static constexpr std::pair<std::string_view, char> named[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    bool done = false;
    for (const auto& [entity, c] : named)
      if (s.substr(i).starts_with(entity)) {
        out += c;
        i += entity.size();
        done = true;
        break;
      }
    if (done) continue;
    const std::size_t semi = s.find(';', i);
    if (s.substr(i).starts_with("&#") && semi != std::string_view::npos && semi - i <= 10) {
      const bool hex = i + 2 < s.size() && (s[i + 2] == 'x' || s[i + 2] == 'X');
      std::uint32_t code = 0;
      const char* first = s.data() + i + (hex ? 3 : 2);
      const auto [end, ec] = std::from_chars(first, s.data() + semi, code, hex ? 16 : 10);
      if (ec == std::errc() && end == s.data() + semi && code > 0 && code <= 0x10FFFF) {
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (code >> 18));
          out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        i = semi + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

std::optional<std::string> formula_attrs_through(std::string_view markup, std::string_view name, const ExprMap& f) {
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::string>> found;
  xml::Reader reader(markup);
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) break;
    if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
    xml::AttrScan attrs(e.body);
    xml::RawAttr a;
    for (auto step = attrs.next(a); step != xml::AttrScan::Step::Done; step = attrs.next(a)) {
      if (step != xml::AttrScan::Step::Attr || a.qname != name || a.value.empty()) continue;
      const std::string text = markup_text(a.value);
      auto mapped = remap_text(text, f);
      if (!mapped) continue;
      const auto at = static_cast<std::size_t>(a.value.data() - markup.data());
      found.push_back({{at, a.value.size()}, xml::esc_attr(*mapped)});
    }
  }
  if (found.empty()) return std::nullopt;
  std::string out(markup);
  for (auto it = found.rbegin(); it != found.rend(); ++it) out.replace(it->first.first, it->first.second, it->second);
  return out;
}

namespace {

// A drawing element as read with its linked text through `f`; whether it changed.
bool textlink_through(DrawnAsRead& element, const ExprMap& f) {
  if (!element.xml || element.xml->find("textlink") == std::string::npos) return false;
  auto moved = formula_attrs_through(*element.xml, "textlink", f);
  if (!moved) return false;
  element.xml = std::make_shared<const std::string>(std::move(*moved));
  return true;
}

// Each sheet's sparkline groups as read, each group once, with their formulas through the map; the
// sparklines of a changed group name the new one.
template <class MapOf>
void sparkline_groups_through(edit::Ctx& c, std::size_t from, std::size_t to, MapOf map_of) {
  using Group = std::shared_ptr<const SparklineGroupAsRead>;
  for (std::size_t i = from; i < to; ++i) {
    const Sheet& now = c.wb.sheet(i);
    if (now.sparklines.empty()) continue;
    const ExprMap f = map_of(now.name);
    std::unordered_map<const SparklineGroupAsRead*, Group> changed;
    for (const Sparkline& s : now.sparklines) {
      if (work::piece()) return;
      const auto read = s.kept.against(s.look());
      if (!read || !*read.markup || changed.contains(read.markup->get())) continue;
      const SparklineGroupAsRead& group = **read.markup;
      // The group is written anew: a long one is asked of the budget first.
      if (work::piece(group.xml.size())) return;
      std::string xml = kept_formulas_through(group.xml, f);
      if (xml == group.xml) continue;
      auto next = std::make_shared<SparklineGroupAsRead>(group);
      next->xml = std::move(xml);
      changed.emplace(read.markup->get(), std::move(next));
    }
    if (changed.empty()) continue;
    auto sh = c.sheet_mut(i);
    if (!sh) continue;
    for (Sparkline& s : (*sh)->sparklines)
      s.kept = s.kept.rewritten([&](SparklineLook&, Group& g) {
        if (const auto found = changed.find(g.get()); found != changed.end()) g = found->second;
        return true;
      });
  }
}

}  // namespace

namespace entry {

void follow_textlinks(Carry& c) {
  if (!c.map) return;
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if (now.shapes.empty() && now.kept_drawing.empty()) continue;
    const ExprMap f = [&](Expr e) { return c.map(std::move(e), now.name); };
    std::vector<std::pair<std::size_t, DrawnAsRead>> shapes;
    for (std::size_t k = 0; k < now.shapes.size(); ++k) {
      if (work::piece()) return;
      const Shape& s = now.shapes[k];
      const auto read = s.kept.against(s);
      if (!read) continue;
      DrawnAsRead element = *read.markup;
      if (textlink_through(element, f)) shapes.emplace_back(k, std::move(element));
    }
    std::vector<std::pair<std::size_t, DrawnAsRead>> objects;
    for (std::size_t k = 0; k < now.kept_drawing.size(); ++k) {
      if (work::piece()) return;
      DrawnAsRead element = now.kept_drawing[k].element;
      if (textlink_through(element, f)) objects.emplace_back(k, std::move(element));
    }
    if (shapes.empty() && objects.empty()) continue;
    auto sh = c.c.sheet_mut(i);
    if (!sh) continue;
    for (auto& found : shapes)
      (*sh)->shapes[found.first].kept = (*sh)->shapes[found.first].kept.rewritten([&](ShapeInElement&, DrawnAsRead& d) {
        d = std::move(found.second);
        return true;
      });
    for (auto& [k, element] : objects) (*sh)->kept_drawing[k].element = std::move(element);
  }
}

void follow_sparkline_groups(Carry& c) {
  if (!c.map) return;
  sparkline_groups_through(c.c, 0, c.c.wb.sheets.size(), [&](const std::string& host) -> ExprMap {
    return [&c, host](Expr e) { return c.map(std::move(e), host); };
  });
}

void copy_sparkline_groups(Copying& c) {
  // The copy's groups read the copy, as its sparklines do.
  sparkline_groups_through(c.c, c.copy, c.copy + 1, [&](const std::string&) -> ExprMap {
    return [&c](Expr e) {
      return rename_tables(quorvane::rename_sheet(std::move(e), c.source_name, c.copy_name), c.tables);
    };
  });
}

}  // namespace entry
}  // namespace quorvane::structure
