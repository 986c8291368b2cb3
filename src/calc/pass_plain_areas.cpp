// PassHost: searched areas of plain values kept from wave to wave, handed out again while the
// store still holds exactly their values.
#include <algorithm>
#include <cstring>

#include "calc/column_walk.h"
#include "calc/pass_host.h"
#include "calc/spilled_walk.h"

namespace quorvane::calc {
namespace {

// Cells the kept arrays hold at most, together; the oldest go first.
constexpr std::uint64_t max_plain_kept_cells = 1'000'000;
constexpr std::size_t max_plain_kept_areas = 16;

// The two values cannot be told apart by any reader: same kind and contents (a number to the
// bit, a text to the byte).
bool reads_the_same(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::Empty: return true;
    case Value::Kind::Number: {
      const double x = a.as_number(), y = b.as_number();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Value::Kind::Text: return a.text_ptr() == b.text_ptr() || a.as_text() == b.as_text();
    case Value::Kind::Bool: return a.as_bool() == b.as_bool();
    case Value::Kind::Error: return a.as_error() == b.as_error();
    case Value::Kind::Array: return false;
  }
  return false;
}

bool plain_area_meets(const RangeRef& a, const RangeRef& b) { return a.intersection(b).has_value(); }

bool anything_spilled_on(const Sheet& s, const RangeRef& r) {
  bool found = false;
  detail::spilled_in(s, r, [&](CellRef, const Value&) { return !(found = true); });
  return found;
}

}  // namespace

std::shared_ptr<const Array> PassHost::plain_array(std::size_t sheet, const RangeRef& area) {
  const Sheet* s = sheet_at(sheet);
  if (!s || !scratch_ || iterating) return nullptr;
  // Spills and blocks in progress read otherwise than the store: such areas are read as usual.
  for (const auto& [anchor, block] : busy_blocks_)
    if (anchor.sheet == sheet && plain_area_meets(block, area)) return nullptr;
  for (const auto& [anchor, arr] : spills)
    if (anchor.sheet == sheet && plain_area_meets(spill_area(anchor.cell, *arr), area)) return nullptr;
  if (anything_spilled_on(*s, area)) return nullptr;

  const std::size_t cols = area.col_count();
  auto pos = [&](CellRef at) { return std::size_t(at.row - area.start.row) * cols + (at.col - area.start.col); };
  auto& kept = scratch_->plain_areas;
  auto found = std::find_if(kept.begin(), kept.end(),
                            [&](const PassScratch::PlainArea& k) { return k.sheet == sheet && k.area == area; });
  if (found != kept.end()) {
    const auto& data = found->array->data();
    bool same = true;
    std::uint64_t filled = 0;
    auto check = [&](CellRef at, const Cell& c) {
      same = !c.formula && reads_the_same(c.value, data[pos(at)]);
      filled += c.value.is_empty() ? 0 : 1;
      return same;
    };
    if (cols == 1) {
      walk_column(s->cells, area.start.col, area.start.row, area.end.row,
                  [&](std::uint32_t row, const Cell& c) { return check(CellRef{row, area.start.col}, c); });
    } else {
      s->cells.for_each_in(area, check);
    }
    // Every value the array holds is matched by a cell holding it: none was removed.
    if (same && filled == found->filled) return found->array;
    kept.erase(found);
  }

  // Made at the first plain value: an area that starts with a formula (a column of them) is
  // given up without allocating it.
  std::vector<Value> out;
  const auto count = static_cast<std::size_t>(area.cell_count());
  bool plain = true;
  std::uint64_t filled = 0;
  auto take = [&](CellRef at, const Cell& c) {
    if (c.formula) {
      plain = false;
    } else if (!c.value.is_empty()) {
      if (out.empty()) out.resize(count);
      out[pos(at)] = c.value;
      ++filled;
    }
    return plain;
  };
  if (cols == 1) {
    walk_column(s->cells, area.start.col, area.start.row, area.end.row,
                [&](std::uint32_t row, const Cell& c) { return take(CellRef{row, area.start.col}, c); });
  } else {
    s->cells.for_each_in(area, take);
  }
  if (!plain) return nullptr;
  if (out.empty()) out.resize(count);
  auto made = Array::create(area.row_count(), area.col_count(), std::move(out));
  if (!made) return nullptr;
  auto array = std::make_shared<const Array>(std::move(*made));
  std::uint64_t cells = array->data().size();
  if (cells > max_plain_kept_cells) return array;
  for (const auto& k : kept) cells += k.array->data().size();
  while (!kept.empty() && (cells > max_plain_kept_cells || kept.size() >= max_plain_kept_areas)) {
    cells -= kept.front().array->data().size();
    kept.erase(kept.begin());
  }
  kept.push_back(PassScratch::PlainArea{sheet, area, array, filled});
  return array;
}

std::shared_ptr<const Array> PassHost::plain_area(std::size_t sheet, const RangeRef& area) {
  if (iterating || !busy_blocks_.empty()) return nullptr;
  auto [it, fresh] = plain_reads_.try_emplace(AreaKey{sheet, area});
  PlainRead& known = it->second;
  // The first ask only counts: the many areas of lookups whose tables move from row to row are
  // each asked once and never copied.
  if (fresh) return nullptr;
  if (known.asked && known.spills_version == spills_version_) return known.array;
  // Asked again, or the spills changed since (a spill may now cover an empty cell).
  known.asked = true;
  if (known.array) plain_read_cells_ -= known.array->data().size();
  known.spills_version = spills_version_;
  known.array = nullptr;
  if (plain_read_cells_ + area.cell_count() > max_shared_cells) return nullptr;
  known.array = plain_array(sheet, area);
  if (known.array) plain_read_cells_ += known.array->data().size();
  return known.array;
}

}  // namespace quorvane::calc
