// Finding the slots of kept markup.
#include "formats/xlsx/kept/kept_slots.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "formats/package/ooxml_names.h"
#include "formats/package/xml.h"
#include "formats/package/xml_reader.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::kept {
namespace {

// Finds, in a piece of XML, the attribute values and element texts that a set of rules names, and
// records each as a byte range into the unchanged markup. One pass over the tags keeps a stack of
// open elements, which supplies parents for matching, namespace depths and the elements that go
// when a slot is lost. On top of that, formulas naming renamed tables are found as slots, decoded,
// parsed, printed and escaped back into place.
KeptSlot slot_at(std::size_t from, std::size_t to, const SlotRule& rule) {
  KeptSlot slot{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from), rule.kind, rule.loss};
  slot.anchor = rule.anchor;
  slot.stands = rule.stands;
  return slot;
}

}  // namespace

std::string slot_plain(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Decodes in one pass, so "&amp;lt;" gives "&lt;" and not "<". An ampersand that starts no
  // resolvable reference is copied alone and the scan moves on by one character, so a real
  // reference before the same semicolon is still found.
  for (std::size_t i = 0; i < s.size();) {
    std::string one;
    if (s[i] == '&')
      if (const std::size_t end = s.find(';', i); end != std::string_view::npos && xml::resolve_ref(s.substr(i + 1, end - i - 1), one)) {
        out += one;
        i = end + 1;
        continue;
      }
    out += s[i++];
  }
  return out;
}

KeptText with_slots(std::string markup, std::span<const SlotRule> rules) {
  // Slot positions are 32-bit, so longer markup is kept whole but without slots.
  if (rules.empty() || markup.size() > UINT32_MAX) return KeptText(std::move(markup));
  const std::string_view xml = markup;
  std::vector<KeptSlot> slots;
  xml::Reader reader(xml);
  xml::NsScope scope;
  scope.declare(0, "", names::ns_main);
  struct Open {
    std::string_view local;
    std::size_t start;          // where its start tag begins
    const SlotRule* text_rule;  // the element's text is a slot
    std::size_t text_from;
    std::vector<std::size_t> drop_here;  // slots whose loss takes this element away
  };
  std::vector<Open> open;
  // The slot found at [from, to): its loss takes away the nearest element the rule names, which
  // ends later (`here`, the element of the tag being read, when it is the one).
  const auto found = [&](std::size_t from, std::size_t to, const SlotRule& rule, Open* here) {
    slots.push_back(slot_at(from, to, rule));
    if (rule.drops.empty()) return;
    if (here && here->local == rule.drops) {
      here->drop_here.push_back(slots.size() - 1);
      return;
    }
    // Searches from the innermost element outwards. The index is stored, not a pointer, because
    // `slots` may reallocate as it grows. With no such element open, the slot gets no drop range.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (it->local == rule.drops) {
        it->drop_here.push_back(slots.size() - 1);
        return;
      }
  };
  const auto close = [&](Open& o, std::size_t end) {
    for (const std::size_t i : o.drop_here) {
      slots[i].drop_at = static_cast<std::uint32_t>(o.start);
      slots[i].drop_size = static_cast<std::uint32_t>(end - o.start);
    }
  };
  for (;;) {
    const xml::Event e = reader.next();
    // Broken markup ends the scan but keeps the slots found so far; elements still open then yield
    // no text slot and no drop range.
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) break;
    if (e.kind == xml::Tok::End) {
      if (open.empty()) continue;
      Open& o = open.back();
      if (o.text_rule) found(o.text_from, e.offset, *o.text_rule, &o);
      close(o, e.offset + e.raw.size());
      // Must come before the pop: the stack size still equals the depth this element's prefixes
      // were declared at.
      scope.close(open.size());
      open.pop_back();
      continue;
    }
    if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
    const std::size_t depth = open.size() + 1;
    std::vector<xml::RawAttr> plain;
    xml::AttrScan attrs(e.body);
    xml::RawAttr a;
    // All attributes are read before the element's name is resolved, since the tag may itself
    // declare the prefix it uses.
    for (auto step = attrs.next(a); step != xml::AttrScan::Step::Done; step = attrs.next(a)) {
      if (step != xml::AttrScan::Step::Attr) continue;
      if (const auto prefix = xml::NsScope::declared_prefix(a.qname)) scope.declare(depth, *prefix, a.value);
      else if (a.qname.find(':') == std::string_view::npos) plain.push_back(a);
    }
    const auto [prefix, local] = xml::NsScope::split(e.name);
    const std::string_view parent = open.empty() ? std::string_view() : open.back().local;
    const SlotRule* text_rule = nullptr;
    if (e.kind == xml::Tok::Start)
      for (const SlotRule& rule : rules)
        if (!rule.ns.empty() && rule.name == local && scope.uri(prefix) == rule.ns &&
            (rule.within.empty() || rule.within == parent)) {
          text_rule = &rule;
          break;
        }
    // The text starts just past the start tag: for "<f>A1</f>" at 0 it starts at 3, and the end
    // tag at 5 makes a slot of size 2. An empty element has no text slot.
    Open self{local, e.offset, text_rule, e.offset + e.raw.size(), {}};
    // For an attribute rule `within` is the element carrying it, while for an element rule it is
    // the parent. The first matching rule wins.
    for (const xml::RawAttr& f : plain)
      for (const SlotRule& rule : rules)
        if (rule.ns.empty() && rule.name == f.qname && (rule.within.empty() || rule.within == local)) {
          const auto at = static_cast<std::size_t>(f.value.data() - xml.data());
          found(at, at + f.value.size(), rule, &self);
          break;
        }
    if (e.kind == xml::Tok::Start) {
      open.push_back(std::move(self));
    } else {
      close(self, e.offset + e.raw.size());
      scope.close(depth);
    }
  }
  // An element's text slot is added at its end tag, after slots nested inside it, so order must be
  // restored. Sorting has to wait until here because `drop_here` holds indices into the unsorted
  // list.
  std::sort(slots.begin(), slots.end(), [](const KeptSlot& x, const KeptSlot& y) { return x.at < y.at; });
  return KeptText(std::move(markup), std::move(slots));
}

KeptText with_slots_of(std::string markup, std::string_view field) {
  return with_slots(std::move(markup), slot_rules(field));
}

std::string with_read_table_names(std::string markup) {
  if (!ReadTableRenames::active()) return markup;
  static constexpr SlotRule formulas[] = {
      {.name = "f", .ns = names::ns_xm, .kind = SlotKind::Formula},
      {.name = "formula", .ns = names::ns_main, .kind = SlotKind::Formula},
      {.name = "formula1", .ns = names::ns_main, .kind = SlotKind::Formula},
      {.name = "formula2", .ns = names::ns_main, .kind = SlotKind::Formula},
  };
  const KeptText item = with_slots(std::move(markup), formulas);
  const auto slots = item.slots();
  std::vector<std::optional<std::string>> values(slots.size());
  bool changed = false;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::string text = slot_plain(item.value(slots[i]));
    const std::uint64_t before = ReadTableRenames::uses();
    auto tree = parse(text);
    // Parsing applies the renames, and a changed use count shows that this formula needed one.
    // Others, and those that do not parse, keep their exact spelling instead of being reprinted.
    if (!tree || ReadTableRenames::uses() == before) continue;
    values[i] = xml::esc(print(*tree));
    changed = true;
  }
  return std::string(changed ? item.with_values(values).markup() : item.markup());
}

}  // namespace quorvane::kept
