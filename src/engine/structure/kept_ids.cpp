// Ids a copied sheet's kept markup gives anew.
#include "engine/structure/kept_ids.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "core/work_budget.h"
#include "formats/package/xml_reader.h"
#include "model/kept_content/content.h"
#include "model/workbook.h"

namespace quorvane::structure {

KeptText respelled(const KeptText& item, const std::vector<Respell>& changes) {
  if (changes.empty()) return item;
  const std::string_view was = item.markup();
  std::string markup;
  std::size_t from = 0;
  for (const Respell& c : changes) {
    markup.append(was.substr(from, c.at - from));
    markup.append(c.text);
    from = c.at + c.size;
  }
  markup.append(was.substr(from));
  const auto moved = [&](std::size_t pos) {
    std::int64_t shift = 0;
    for (const Respell& c : changes)
      if (c.at + c.size <= pos) shift += static_cast<std::int64_t>(c.text.size()) - static_cast<std::int64_t>(c.size);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(pos) + shift);
  };
  std::vector<KeptSlot> slots(item.slots().begin(), item.slots().end());
  for (KeptSlot& s : slots) {
    const std::uint32_t end = moved(s.at + s.size);
    s.at = moved(s.at);
    s.size = end - s.at;
    if (s.drop_size > 0) {
      const std::uint32_t drop_end = moved(s.drop_at + s.drop_size);
      s.drop_at = moved(s.drop_at);
      s.drop_size = drop_end - s.drop_at;
    }
  }
  return KeptText(std::move(markup), std::move(slots));
}

namespace {

// An item published as a web page, as it lies in its markup: where its id's and its div id's
// values lie (entities as written), and the id read as a number when it is one.
struct PublishedItem {
  std::size_t id_at = 0;
  std::size_t id_size = 0;
  std::optional<std::uint64_t> id;
  std::optional<std::pair<std::size_t, std::size_t>> div;  // where the div id's value lies
};

std::optional<std::uint64_t> id_number(std::string_view text) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// The elements of `local` name in the markup that hold an id.
std::vector<PublishedItem> published_items_in(std::string_view markup, std::string_view local) {
  std::vector<PublishedItem> out;
  xml::Reader reader(markup);
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) break;
    if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
    if (xml::NsScope::split(e.name).second != local) continue;
    PublishedItem p;
    bool has_id = false;
    xml::AttrScan attrs(e.body);
    xml::RawAttr a;
    for (auto step = attrs.next(a); step != xml::AttrScan::Step::Done; step = attrs.next(a)) {
      if (step != xml::AttrScan::Step::Attr) continue;
      const auto at = static_cast<std::size_t>(a.value.data() - markup.data());
      if (a.qname == "id") {
        has_id = true;
        p.id_at = at;
        p.id_size = a.value.size();
        p.id = id_number(a.value);
      } else if (a.qname == "divId") {
        p.div = std::pair(at, a.value.size());
      }
    }
    if (has_id) out.push_back(p);
  }
  return out;
}

}  // namespace

void publish_ids_copied(const Workbook& wb, std::size_t copy_at, KeptContent& copy) {
  if (copy.cells.web_publish_items.empty()) return;
  std::set<std::uint64_t> held;
  const auto hold = [&](const std::vector<KeptText>& items, std::string_view local) {
    for (const KeptText& item : items)
      if (!work::piece(item.markup().size()))
        for (const PublishedItem& p : published_items_in(item.markup(), local))
          if (p.id) held.insert(*p.id);
  };
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (i != copy_at && wb.sheet(i).kept) hold(wb.sheet(i).kept->cells.web_publish_items, "webPublishItem");
  if (wb.kept) hold(wb.kept->book_settings, "webPublishObject");
  // Ids are 32-bit: past the highest held while there is room, else the lowest free ones.
  constexpr std::uint64_t last_id = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t next = held.empty() ? 1 : *held.rbegin() + 1;
  const auto fresh = [&] {
    if (next > last_id) next = 1;
    while (held.contains(next)) ++next;
    held.insert(next);
    return next++;
  };
  for (KeptText& item : copy.cells.web_publish_items) {
    const std::string_view markup = item.markup();
    std::vector<Respell> changes;
    for (const PublishedItem& p : published_items_in(markup, "webPublishItem")) {
      const std::string id = std::to_string(fresh());
      changes.push_back({p.id_at, p.id_size, id});
      // The div a page shows the range in is named after the item ("Book_7"): it follows the id.
      if (!p.div) continue;
      const std::string_view div = markup.substr(p.div->first, p.div->second);
      const std::string_view old_id = markup.substr(p.id_at, p.id_size);
      const std::size_t suffix = div.size() - old_id.size();
      if (!old_id.empty() && div.size() > old_id.size() && div.ends_with(old_id) && div[suffix - 1] == '_')
        changes.push_back({p.div->first + suffix, old_id.size(), id});
    }
    std::sort(changes.begin(), changes.end(), [](const Respell& x, const Respell& y) { return x.at < y.at; });
    item = respelled(item, changes);
  }
}

}  // namespace quorvane::structure
