// Conditional-format rules as the file wrote them, and their extension rules, both ways.
#include "formats/xlsx/rules/cf_kept.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <set>

#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/xml.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "formats/xlsx/styles/styles_write.h"

namespace quorvane::cf_kept {
namespace {

// Collects the rules of a worksheet's extension list, ties them to the plain rule elements that
// name them by id, and later writes both forms back. On reading, each rule element's text is made
// self-contained and takes its extension rule out of ExtensionRules, so the unlinked ones can be
// asked for only after the last rule element. On writing, kept markup is reused while the model
// still matches the snapshot stored with it, with priority, style index and ids brought up to
// date; otherwise the caller's model_rule writes the rule. Linked and unlinked extension rules
// share one ext element under this uri.
constexpr std::string_view ext_uri = "{78C0D931-6437-407d-A8EE-F0AAD7539E65}";

using Scope = std::vector<raw::NsDecl>;

// Takes the scope by value, so siblings can each start from the same parent scope. The tag's own
// declarations go after the outer ones.
Scope with(Scope scope, std::string_view start_tag) {
  for (raw::NsDecl& d : raw::ns_decls(start_tag)) scope.push_back(std::move(d));
  return scope;
}

// Matches the local name only, so any prefix will do. The result points into kids, which must
// outlive it; null when nothing matches.
const raw::Child* child(const std::vector<raw::Child>& kids, std::string_view local) {
  for (const raw::Child& c : kids)
    if (c.local == local) return &c;
  return nullptr;
}

// The id an x14 rule is linked by: the text of the id element inside the rule's extension list.
std::optional<std::string> linked_id(std::string_view rule) {
  const auto kids = raw::children(rule);
  const raw::Child* list = child(kids, "extLst");
  if (!list) return std::nullopt;
  for (const raw::Child& ext : raw::children(list->text)) {
    // An ext without an id child is passed over and the search goes on, since one list may hold
    // several kinds of extension.
    if (ext.local != "ext") continue;
    const auto inner = raw::children(ext.text);
    if (const raw::Child* id = child(inner, "id")) return std::string(raw::inner_text(id->text));
  }
  return std::nullopt;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // An empty search text is found at every position, so the loop below would not end.
  if (from.empty()) return text;
  // The search resumes behind the inserted text, so a replacement that itself contains the
  // searched text is not replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string fresh_id(std::uint32_t n) {
  char buf[48];
  // The 32-bit number takes at most 8 of the 12 hex digits, so the length is fixed at 38
  // characters and fits the buffer: 26 ends in 00000000001A.
  std::snprintf(buf, sizeof buf, "{00000000-0000-4000-8000-%012X}", n);
  return buf;
}

// The priority of the one rule of a kept extension element; 0 when it gives none.
std::uint32_t lone_priority(std::string_view element) {
  for (const raw::Child& c : raw::children(element))
    if (c.local == "cfRule")
      if (const auto p = raw::attr(c.start_tag, "priority")) return xml::parse_u32(*p).value_or(0);
  // A priority that does not parse gives 0 as well, which write() sorts ahead of every positive
  // one.
  return 0;
}

std::string lone_with_priority(std::string_view element, std::uint32_t priority) {
  for (const raw::Child& c : raw::children(element))
    if (c.local == "cfRule") {
      // This offset is valid only because the child's text is a view into element itself, not a
      // copy. What stands before and after the rule is copied unchanged around the rewritten rule.
      const std::size_t at = static_cast<std::size_t>(c.text.data() - element.data());
      std::string out(element.substr(0, at));
      out += raw::with_attr(c.text, "priority", std::to_string(priority));
      out.append(element.substr(at + c.text.size()));
      return out;
    }
  return std::string(element);
}


}  // namespace

ExtensionRules::ExtensionRules(const SheetText* text) {
  if (!text) return;
  const Scope root = with({}, text->root_tag);
  for (const std::string_view list : text->all("extLst")) {
    // The scope grows by one level of the tree at a time, because a rule may use a prefix declared
    // on any element above it.
    const Scope in_list = with(root, raw::start_tag(list));
    for (const raw::Child& ext : raw::children(list)) {
      if (ext.local != "ext") continue;
      const Scope in_ext = with(in_list, ext.start_tag);
      for (const raw::Child& group : raw::children(ext.text)) {
        if (group.local != "conditionalFormattings") continue;
        const Scope in_group = with(in_ext, group.start_tag);
        for (const raw::Child& cf : raw::children(group.text)) {
          if (cf.local != "conditionalFormatting") continue;
          const Scope scope = with(in_group, cf.start_tag);
          const auto kids = raw::children(cf.text);
          // The sqref is a sibling of the rules and serves all of them. Without it no lone text is
          // made, so such a rule can be taken by id but is passed over by take_lone().
          const raw::Child* sq = child(kids, "sqref");
          for (const raw::Child& rule : kids) {
            if (rule.local != "cfRule") continue;
            // The reader fails once the work is stopped: what is left is passed over.
            if (work::piece(rule.text.size())) return;
            // A long rule is made three times over (the rule, its element alone and the copy
            // of that made self-contained): asked of the budget before any is made.
            if (rule.text.size() >= work::large_piece && !work::room_for(3 * rule.text.size())) return;
            Rule r;
            r.id = std::string(raw::attr(rule.start_tag, "id").value_or(""));
            r.text = raw::self_contained(rule.text, scope);
            if (sq && !cf.start_tag.ends_with("/>")) {
              std::string whole;
              whole.reserve(cf.start_tag.size() + rule.text.size() + sq->text.size() + cf.qname.size() + 3);
              whole.append(cf.start_tag);
              whole.append(rule.text);
              whole.append(sq->text);
              whole += "</" + std::string(cf.qname) + ">";
              // The copied start tag still carries its own declarations, so only those from the
              // group outwards are handed over.
              r.lone = raw::self_contained(whole, with(in_group, {}));
            }
            rules_.push_back(std::move(r));
          }
        }
      }
    }
  }
}

std::optional<std::string> ExtensionRules::take(std::string_view id) {
  if (!indexed_) {
    indexed_ = true;
    // The keys are views of the ids stored in rules_, so rules_ must not grow or be reordered from
    // here on, and the ids must stay unmoved.
    for (std::size_t i = 0; i < rules_.size(); ++i)
      if (!rules_[i].id.empty()) by_id_[rules_[i].id].push_back(i);
  }
  const auto found = by_id_.find(id);
  if (found == by_id_.end()) return std::nullopt;
  // Rules sharing an id are given out in document order: with two of them, the first two calls get
  // one each and a third gets nothing.
  for (const std::size_t i : found->second) {
    Rule& r = rules_[i];
    if (r.taken) continue;
    r.taken = true;
    return std::move(r.text);
  }
  return std::nullopt;
}

std::vector<std::string> ExtensionRules::take_lone() {
  std::vector<std::string> out;
  for (Rule& r : rules_)
    if (!r.taken && !r.lone.empty()) out.push_back(std::move(r.lone));
  return out;
}

std::vector<std::string> rule_texts(std::string_view element, const SheetText* text) {
  std::vector<std::string> out;
  // The element's text is cut out of the sheet, so the root's declarations have to be added to its
  // own.
  const Scope scope = with(text ? with({}, text->root_tag) : Scope{}, raw::start_tag(element));
  for (const raw::Child& c : raw::children(element))
    if (c.local == "cfRule") out.push_back(raw::self_contained(c.text, scope));
  return out;
}

Kept<CfSnapshot, CfMarkup> kept_rule(const CondFormat& read, std::string xml, ExtensionRules& ext) {
  CfMarkup markup;
  // The id is read before the text is moved into the markup below. The snapshot records the rule
  // as it was read, so that write() can tell whether it has changed since.
  if (const auto id = linked_id(xml))
    if (auto rule = ext.take(*id)) markup.extension = std::move(*rule);
  markup.xml = std::move(xml);
  return Kept<CfSnapshot, CfMarkup>(read.snapshot(), std::move(markup));
}

Written write(std::span<const CondFormat> conds, const KeptContent* kept, std::vector<Style>& dxfs, ModelRule model_rule) {
  std::vector<std::string_view> lone;
  if (kept)
    for (const KeptText& x : kept->cells.extension_rules) lone.emplace_back(x.markup());
  // One order over the rules and the kept extension rules, by priority; ties keep list order.
  const std::size_t n = conds.size() + lone.size();
  // Slots 0 to conds.size()-1 belong to the rules, the rest to the lone extension rules. With
  // rules of priority 5 and 2 and a lone rule of 3, given is {5,2,3}, order becomes {1,2,0} and
  // priority {3,1,2}.
  std::vector<std::uint32_t> given(n);
  for (std::size_t i = 0; i < conds.size(); ++i) given[i] = conds[i].priority;
  for (std::size_t i = 0; i < lone.size(); ++i) given[conds.size() + i] = lone_priority(lone[i]);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return given[a] < given[b]; });
  std::vector<std::uint32_t> priority(n);
  for (std::size_t place = 0; place < n; ++place)
    priority[order[place]] = static_cast<std::uint32_t>(std::min<std::size_t>(place + 1, UINT32_MAX));

  Written w;
  std::string ext;
  std::set<std::string> ids;
  std::uint32_t fresh = 0;
  std::size_t mark = 0;
  for (std::size_t i = 0; i < conds.size(); ++i) {
    // The rules look at the budgets as they go, weighed by what they write; the writer of the
    // part fails once the work is stopped.
    if (work::piece(w.main.size() - mark)) break;
    mark = w.main.size();
    const CondFormat& cond = conds[i];
    // A rule without cells writes nothing, though its place in the priority order stays used up.
    if (cond.ranges.empty()) continue;
    const std::string refs = sqref(cond.ranges);
    w.main += "<conditionalFormatting sqref=\"" + refs + "\">";
    // Null once the rule no longer matches its snapshot; the model then writes it, and the linked
    // extension rule is left out with the old text.
    const CfMarkup* read = cond.kept.against(cond.snapshot()).holding();
    if (!read || read->xml.empty()) {
      w.main += model_rule(cond, priority[i], dxfs);
      w.main += "</conditionalFormatting>";
      continue;
    }
    const CfMarkup& r = *read;
    std::string rule = raw::with_attr(r.xml, "priority", std::to_string(priority[i]));
    // Both looked up before the rule's text is rewritten, which moves it.
    const std::string_view tag = raw::start_tag(rule);
    const bool had_dxf = raw::attr(tag, "dxfId").has_value();
    const bool had_stop = raw::attr(tag, "stopIfTrue").has_value();
    // The file's dxfId counts in the file's own list, so it is replaced by the style's index in
    // dxfs. A rule that had none gets none.
    if (had_dxf && cond.rule.style())
      rule = raw::with_attr(rule, "dxfId", std::to_string(dxf_id(dxfs, *cond.rule.style())));
    // The attribute is added when the flag is set and rewritten when the file had it; a rule with
    // neither stays as it was.
    if (cond.stop_if_true || had_stop)
      rule = raw::with_attr(rule, "stopIfTrue", cond.stop_if_true ? "1" : "0");
    if (!r.extension.empty()) {
      std::string linked = r.extension;
      // A rule copied within the sheet links its own extension: the file's id stays with the first.
      std::string id(raw::attr(raw::start_tag(linked), "id").value_or(""));
      // The set holds the ids used so far. When two rules carry the same id, the first keeps it
      // and the second gets the next unused number, in its extension rule and in its own text
      // alike, so the two stay linked.
      if (!id.empty() && !ids.insert(id).second) {
        std::string next;
        do next = fresh_id(++fresh);
        while (!ids.insert(next).second);
        linked = raw::with_attr(linked, "id", next);
        rule = replace_all(std::move(rule), id, next);
      }
      // The cells come from the model's current ranges, so both halves of the rule name the same
      // ones.
      ext += "<x14:conditionalFormatting xmlns:xm=\"" + std::string(names::ns_xm) + "\">" + linked + "<xm:sqref>" + refs +
             "</xm:sqref></x14:conditionalFormatting>";
    }
    w.main += rule;
    w.main += "</conditionalFormatting>";
  }
  // Lone rules change only in priority, taken from the slots behind those of the rules.
  for (std::size_t i = 0; i < lone.size(); ++i) ext += lone_with_priority(lone[i], priority[conds.size() + i]);
  if (!ext.empty())
    w.extension = "<ext uri=\"" + std::string(ext_uri) + "\" xmlns:x14=\"" + std::string(names::ns_x14) +
                  "\"><x14:conditionalFormattings>" + ext + "</x14:conditionalFormattings></ext>";
  return w;
}

}  // namespace quorvane::cf_kept
