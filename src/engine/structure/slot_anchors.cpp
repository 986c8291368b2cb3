// Anchors of kept markup through whole lines inserted and deleted: a corner's zero-based line
// follows its line, or the pair keeps its size, or stays, as the anchor's flags say.
#include "engine/structure/slot_anchors.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "core/text.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "model/sheet.h"

namespace quorvane::structure {
namespace {

std::optional<std::int64_t> anchor_number(std::string_view text) {
  text = trim(text);
  std::int64_t v = 0;
  const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || at != text.data() + text.size()) return std::nullopt;
  return v;
}

// A zero-based line through lines inserted or deleted: those after the edit move, one in deleted
// lines lands on the line that took their place.
std::int64_t anchor_line_through(std::int64_t v, const LineEdit& e) {
  const std::int64_t at = e.at;
  const std::int64_t count = e.count;
  const std::int64_t limit = (e.cols() ? Sheet::col_limit : Sheet::row_limit) - 1;
  if (e.inserting()) return v >= at ? std::min(v + count, limit) : v;
  if (v >= at + count) return v - count;
  return v >= at ? at : v;
}

// The two corners' lines through the edit as the anchor follows.
std::pair<std::int64_t, std::int64_t> corners_through(std::int64_t from, std::int64_t to, const LineEdit& e,
                                                      AnchorFollows how) {
  switch (how) {
    case AnchorFollows::MoveAndSize:
      return {anchor_line_through(from, e), anchor_line_through(to, e)};
    case AnchorFollows::Move: {
      const std::int64_t limit = (e.cols() ? Sheet::col_limit : Sheet::row_limit) - 1;
      const std::int64_t moved = anchor_line_through(from, e);
      return {moved, std::min(limit, moved + std::max<std::int64_t>(0, to - from))};
    }
    case AnchorFollows::Stay:
      break;
  }
  return {from, to};
}

// A VML anchor's eight numbers through the edit; none when it stays or cannot be read.
std::optional<std::string> vml_anchor_through(std::string_view written, const LineEdit& e, AnchorFollows how) {
  const std::string text = kept::slot_plain(written);
  std::int64_t n[8];
  std::size_t count = 0;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto v = anchor_number(std::string_view(text).substr(start, comma - start));
    if (!v || count == 8) return std::nullopt;
    n[count++] = *v;
    start = comma + 1;
  }
  if (count != 8) return std::nullopt;
  const std::size_t first = e.cols() ? 0 : 2;
  const auto [f, t] = corners_through(n[first], n[first + 4], e, how);
  if (f == n[first] && t == n[first + 4]) return std::nullopt;
  n[first] = f;
  n[first + 4] = t;
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) out += (i ? ", " : "") + std::to_string(n[i]);
  return out;
}

bool is_from(AnchorPart p) { return p == AnchorPart::FromCol || p == AnchorPart::FromRow; }
bool is_col(AnchorPart p) { return p == AnchorPart::FromCol || p == AnchorPart::ToCol; }

}  // namespace

std::vector<std::optional<std::string>> anchors_carried(const KeptText& item, std::string_view host, const Carry& carry) {
  if (!carry.edit || !carry.moved_own(host)) return {};
  const auto e = LineEdit::of(*carry.edit);
  if (!e) return {};
  const auto slots = item.slots();
  std::vector<std::optional<std::string>> out(slots.size());
  // The top-left corner's line on the edit's axis, read and moved, that the next bottom-right one
  // pairs with.
  std::optional<std::pair<std::int64_t, std::int64_t>> from;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const KeptSlot& s = slots[i];
    if (s.kind == SlotKind::VmlAnchor) {
      out[i] = vml_anchor_through(item.value(s), *e, s.follows);
      continue;
    }
    if (s.kind != SlotKind::AnchorLine || is_col(s.anchor) != e->cols()) continue;
    const auto v = anchor_number(kept::slot_plain(item.value(s)));
    if (is_from(s.anchor)) {
      from.reset();
      if (!v) continue;
      const std::int64_t moved = corners_through(*v, *v, *e, s.follows).first;
      from = std::pair{*v, moved};
      if (moved != *v) out[i] = std::to_string(moved);
      continue;
    }
    // A bottom-right corner without its top-left one stays, as one that cannot be read does.
    if (!v || !from) continue;
    const std::int64_t to = corners_through(from->first, *v, *e, s.follows).second;
    from.reset();
    if (to != *v) out[i] = std::to_string(to);
  }
  return out;
}

}  // namespace quorvane::structure
