// Kept markup naming cells following a structural edit.
#include "engine/structure/kept_cells.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/sheet_copy.h"
#include "engine/structure/entries.h"
#include "engine/structure/held_refs.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/xml.h"
#include "formats/package/xml_reader.h"
#include "model/sheet_weight.h"

namespace quorvane::structure {
namespace {

// The parts of the text between separators (runs of separators give no empty parts when `skip`).
std::vector<std::string_view> parts_of(std::string_view text, char sep, bool skip) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != sep) continue;
    if (!skip || i > start) out.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

std::string unescaped(std::string_view s) {
  static constexpr std::pair<std::string_view, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&')
      for (const auto& [entity, c] : entities)
        if (s.substr(i).starts_with(entity)) {
          out += c;
          i += entity.size();
          done = true;
          break;
        }
    if (!done) out += s[i++];
  }
  return out;
}

// A list of ranges ("A1 B2:C3") mapped; none when every range is gone.
std::optional<std::string> mapped_sqref(std::string_view text, const Edit& edit, std::optional<CellRef>& first,
                                        std::optional<CellRef>& new_first) {
  std::string out;
  bool any = false;
  for (std::string_view word : parts_of(text, ' ', true)) {
    auto r = RangeRef::parse(word);
    if (!r) {
      if (!out.empty()) out += ' ';
      out += word;
      any = true;
      continue;
    }
    auto m = map_range(*r, edit);
    // The formulas were written for the first cell of the first range; after the edit, for the
    // first cell of what is left of the ranges.
    if (!first) first = r->start;
    if (!m) continue;
    if (!new_first) new_first = m->start;
    if (!out.empty()) out += ' ';
    out += m->a1();
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

// Where a text lies in a piece of markup: from its first byte to the one after its last.
using Span = std::pair<std::size_t, std::size_t>;

// Where the character data of each element of that namespace and one of those local names lies in
// a piece of kept markup, in document order: found by namespace, whatever prefix or default
// declaration named it. The piece goes back into a part whose default namespace is the main one.
std::vector<Span> texts_of(std::string_view xml, std::string_view ns, std::initializer_list<std::string_view> locals) {
  std::vector<Span> out;
  xml::Reader reader(xml);
  xml::NsScope scope;
  scope.declare(0, "", names::ns_main);
  std::size_t depth = 0;
  constexpr std::size_t none = std::string_view::npos;
  std::size_t open = none;  // where the text of the element found begins
  std::size_t open_depth = 0;
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return out;
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) {
      ++depth;
      xml::AttrScan attrs(e.body);
      xml::RawAttr a;
      for (auto step = attrs.next(a); step != xml::AttrScan::Step::Done; step = attrs.next(a))
        if (step == xml::AttrScan::Step::Attr)
          if (const auto prefix = xml::NsScope::declared_prefix(a.qname)) scope.declare(depth, *prefix, a.value);
      const auto [prefix, local] = xml::NsScope::split(e.name);
      if (e.kind == xml::Tok::Start && open == none && std::find(locals.begin(), locals.end(), local) != locals.end() &&
          scope.uri(prefix) == ns) {
        open = e.offset + e.raw.size();
        open_depth = depth;
      }
      if (e.kind == xml::Tok::Start) continue;
    } else if (e.kind != xml::Tok::End || depth == 0) {
      continue;
    } else if (open != none && depth == open_depth) {
      out.emplace_back(open, e.offset);
      open = none;
    }
    scope.close(depth);
    --depth;
  }
}

// An unprefixed attribute of a start tag in a piece of kept markup: where its value lies, and the
// element's local name, whether it is of the main namespace, and its parent's local name.
struct AttrFound {
  Span value;
  std::string_view local;
  bool main = false;
  std::string_view parent;
};

// Every attribute of that name (unprefixed, so of no namespace, whichever element carries it) in
// the start tags of the markup, in document order, found by its namespaces and not by prefixes.
std::vector<AttrFound> attrs_of(std::string_view xml, std::string_view name) {
  std::vector<AttrFound> out;
  xml::Reader reader(xml);
  xml::NsScope scope;
  scope.declare(0, "", names::ns_main);
  std::vector<std::pair<std::string_view, bool>> open;  // the open elements: local name, of the main namespace
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return out;
    if (e.kind == xml::Tok::End) {
      if (open.empty()) continue;
      scope.close(open.size());
      open.pop_back();
      continue;
    }
    if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
    const std::size_t depth = open.size() + 1;
    std::vector<xml::RawAttr> found;
    xml::AttrScan attrs(e.body);
    xml::RawAttr a;
    for (auto step = attrs.next(a); step != xml::AttrScan::Step::Done; step = attrs.next(a)) {
      if (step != xml::AttrScan::Step::Attr) continue;
      if (const auto prefix = xml::NsScope::declared_prefix(a.qname)) scope.declare(depth, *prefix, a.value);
      else if (a.qname == name) found.push_back(a);
    }
    const auto [prefix, local] = xml::NsScope::split(e.name);
    const bool main = scope.uri(prefix) == names::ns_main;
    for (const xml::RawAttr& f : found) {
      const auto at = static_cast<std::size_t>(f.value.data() - xml.data());
      out.push_back(AttrFound{{at, at + f.value.size()}, local, main, open.empty() ? std::string_view() : open.back().first});
    }
    if (e.kind == xml::Tok::Start) {
      open.emplace_back(local, main);
    } else {
      scope.close(depth);
    }
  }
}

// The markup with each of `values` (in document order) replaced by its new text.
void replace_spans(std::string& xml, const std::vector<std::pair<Span, std::string>>& values) {
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    xml.replace(it->first.first, it->first.second - it->first.first, it->second);
}

struct Rewrite {
  const Edit* edit;  // the edit of the markup's own sheet, whose cells it names; none elsewhere
  const std::function<Expr(Expr)>& map;  // what the formulas go through
  bool lost = false;          // a list of cells emptied, or formulas without their first cell
  bool has_formulas = false;
  std::optional<CellRef> first;
  std::optional<CellRef> new_first;

  // Every value of the attribute in the text mapped as a list of ranges.
  void attrs(std::string& xml, std::string_view attr) {
    std::vector<std::pair<Span, std::string>> done;
    for (const AttrFound& f : attrs_of(xml, attr)) {
      auto m = mapped_sqref(std::string_view(xml).substr(f.value.first, f.value.second - f.value.first), *edit, first,
                            new_first);
      if (!m) {
        lost = true;
        return;
      }
      done.emplace_back(f.value, std::move(*m));
    }
    replace_spans(xml, done);
  }

  // The text of every element of that namespace and one of those local names, passed through `f`
  // in document order.
  template <class F>
  void elements(std::string& xml, std::string_view ns, std::initializer_list<std::string_view> locals, F f) {
    std::vector<std::pair<Span, std::string>> done;
    for (const Span& at : texts_of(xml, ns, locals)) {
      auto m = f(std::string_view(xml).substr(at.first, at.second - at.first));
      if (!m) {
        lost = true;
        return;
      }
      done.emplace_back(at, std::move(*m));
    }
    // From the last, so that the places before stay where they were found.
    for (auto it = done.rbegin(); it != done.rend(); ++it)
      xml.replace(it->first.first, it->first.second - it->first.first, it->second);
  }

  std::optional<std::string> formula(std::string_view escaped) {
    has_formulas = true;
    // A stopped edit is dropped whole: the formulas left are passed over.
    if (work::piece(escaped.size())) return std::string(escaped);
    const std::string text = unescaped(escaped);
    auto parsed = parse(text);
    if (!parsed) return std::string(escaped);
    const std::string before = print(*parsed);
    const std::string after = print(map(std::move(*parsed)));
    if (after == before) return std::string(escaped);
    return xml::esc(after);
  }

  // The `val` of every threshold (`cfvo`) of a rule as written: a number, or a formula written for
  // the rule's first cell.
  void threshold_values(std::string& xml) {
    static constexpr std::string_view open = "<cfvo ";
    for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
      const std::size_t close = xml.find('>', at);
      const std::size_t key = xml.find(" val=\"", at);
      if (close == std::string::npos || key == std::string::npos || key > close) continue;
      const std::size_t from = key + 6;
      const std::size_t to = xml.find('"', from);
      if (to == std::string::npos || to > close) return;
      auto m = formula(std::string_view(xml).substr(from, to - from));
      if (!m) continue;
      xml.replace(from, to - from, xml::esc_attr(unescaped(*m)));
    }
  }

  std::string run(std::string xml) {
    const auto formula_text = [&](std::string_view t) { return formula(t); };
    elements(xml, names::ns_xm, {"f"}, formula_text);
    elements(xml, names::ns_main, {"formula", "formula1", "formula2"}, formula_text);
    return xml;
  }
};

// The numbers of a comma-separated list, or none when one is not a whole number.
std::optional<std::vector<std::int64_t>> numbers(std::string_view text) {
  std::vector<std::int64_t> out;
  for (std::string_view part : parts_of(text, ',', false)) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    out.push_back(n);
  }
  return out;
}

// The text of the element <qname>…</qname> replaced through f; false when it is missing.
template <class F>
bool replace_element(std::string& xml, std::string_view qname, F f) {
  const std::string open = "<" + std::string(qname) + ">";
  const std::string close = "</" + std::string(qname) + ">";
  const std::size_t at = xml.find(open);
  if (at == std::string::npos) return false;
  const std::size_t from = at + open.size();
  const std::size_t to = xml.find(close, from);
  if (to == std::string::npos) return false;
  auto m = f(std::string_view(xml).substr(from, to - from));
  if (!m) return false;
  xml.replace(from, to - from, *m);
  return true;
}

}  // namespace

std::optional<std::string> refs_moved(std::string xml, const Edit& edit) {
  const std::function<Expr(Expr)> same = [](Expr e) { return e; };
  Rewrite r{&edit, same};
  r.attrs(xml, "ref");
  if (r.lost) return std::nullopt;
  return xml;
}

std::string kept_formulas_through(std::string xml, const std::function<Expr(Expr)>& f) {
  Rewrite r{nullptr, f};
  r.threshold_values(xml);
  return r.run(std::move(xml));
}

Kept<NotePlace, NoteShape> note_moved(const Kept<NotePlace, NoteShape>& shape, CellRef to) {
  return shape.rewritten([&](NotePlace& place, NoteShape& out) {
    if (place.cell == to) return true;
    const std::int64_t dr = std::int64_t(to.row) - place.cell.row;
    const std::int64_t dc = std::int64_t(to.col) - place.cell.col;
    place.cell = to;
    if (out.shape.empty()) return true;
    bool whole = replace_element(out.shape, "x:Row", [&](std::string_view) { return std::optional(std::to_string(to.row)); }) &&
                 replace_element(out.shape, "x:Column", [&](std::string_view) { return std::optional(std::to_string(to.col)); });
    // The box's corners: left column, its offset, top row, its offset, then the same for the
    // bottom-right corner.
    replace_element(out.shape, "x:Anchor", [&](std::string_view text) -> std::optional<std::string> {
      auto n = numbers(text);
      if (!n || n->size() != 8) return std::nullopt;
      std::string s;
      for (std::size_t i = 0; i < n->size(); ++i) {
        std::int64_t v = (*n)[i];
        if (i == 0 || i == 4) v = std::max<std::int64_t>(0, v + dc);
        if (i == 2 || i == 6) v = std::max<std::int64_t>(0, v + dr);
        if (i > 0) s += ", ";
        s += std::to_string(v);
      }
      return s;
    });
    // A shape that does not say its cell is drawn anew.
    if (!whole) out.shape.clear();
    return true;
  });
}

namespace entry {

void copy_kept(Copying& c) {
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  Sheet& sh = **copy;
  // The markup kept as written is copied whole: weighed first. What names the copy's tables in it
  // is slots, which the row for slots renames after.
  const Sheet& source = c.c.wb.sheet(c.source);
  if (source.kept && !work::room_for(kept_cells_bytes(source.kept->cells))) return;
  sh.kept = kept_for_copy(source, sh.name, c.c.told);
}

}  // namespace entry
}  // namespace quorvane::structure
