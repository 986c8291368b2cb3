// Tests for the tables kept on whole huge pages: a table growing past the size where its room
// changes kind keeps its entries, and the graph's node table keeps each node's flags and areas.
#include "calc/graph.h"
#include "core/platform/memory.h"
#include "calc/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace quorvane::calc {
namespace {

constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;

TEST(HugeTable, GrowingPastTheHugeRoomKeepsEveryEntry) {
  platform::HugeTable<std::uint64_t> table;
  std::vector<std::uint64_t> plain;
  bool was_huge = false;
  // Up to 4 MB, one push at a time: the room moves from the heap to whole huge pages.
  for (std::uint64_t i = 0; i < 500'000; ++i) {
    const std::uint64_t v = i * 0x9E3779B97F4A7C15ull;
    table.push_back(v);
    plain.push_back(v);
    if (table.capacity() * sizeof(std::uint64_t) >= platform::huge_table_from) {
      was_huge = true;
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % huge_page, 0u) << "at " << i;
    }
  }
  ASSERT_TRUE(was_huge);
  ASSERT_TRUE(std::equal(table.begin(), table.end(), plain.begin(), plain.end()));
  // A copy and a shrink back to the heap keep the entries too.
  platform::HugeTable<std::uint64_t> copy = table;
  copy.resize(1'000);
  copy.shrink_to_fit();
  ASSERT_TRUE(std::equal(copy.begin(), copy.end(), plain.begin(), plain.begin() + 1'000));
  table = platform::HugeTable<std::uint64_t>();
  EXPECT_EQ(table.capacity(), 0u);
}

TEST(KeyIndex, ATableGrownOnHugePagesMatchesAMap) {
  std::mt19937 rng(20'261'214);
  KeyIndex index;
  std::map<CellKey, std::uint32_t> truth;
  auto random_key = [&] { return CellKey{rng() % 3, CellRef{static_cast<std::uint32_t>(rng() % 400'000), static_cast<std::uint32_t>(rng() % 40)}}; };
  // Enough keys that the table is rehashed several times past a megabyte, with erasures between.
  for (std::uint32_t n = 0; n < 300'000; ++n) {
    const CellKey k = random_key();
    const auto [it, fresh] = truth.try_emplace(k, n);
    ASSERT_EQ(index.insert(k, n), it->second);
    if (n % 5 == 4) {
      const CellKey gone = random_key();
      const auto found = truth.find(gone);
      ASSERT_EQ(index.erase(gone), found == truth.end() ? KeyIndex::none : found->second);
      if (found != truth.end()) truth.erase(found);
    }
  }
  ASSERT_EQ(index.size(), truth.size());
  for (const auto& [k, slot] : truth) ASSERT_EQ(index.find(k), slot);
  for (int i = 0; i < 10'000; ++i) {
    const CellKey k = random_key();
    const auto found = truth.find(k);
    ASSERT_EQ(index.find(k), found == truth.end() ? KeyIndex::none : found->second);
  }
}

TEST(NodeTable, FlagsAndAreasSurviveReuseAndCompaction) {
  struct Model {
    std::vector<Area> areas;
    bool volatile_;
  };
  std::mt19937 rng(1'214);
  NodeTable nodes;
  std::map<CellKey, Model> truth;
  for (int op = 0; op < 60'000; ++op) {
    const CellKey k{rng() % 2, CellRef{static_cast<std::uint32_t>(rng() % 3'000), static_cast<std::uint32_t>(rng() % 4)}};
    if (truth.count(k) != 0) {
      // Erasing many nodes with areas compacts the shared pool now and then.
      ASSERT_TRUE(nodes.erase(k));
      truth.erase(k);
      continue;
    }
    Model m;
    m.volatile_ = rng() % 3 == 0;
    // No areas, one cell, or several areas.
    const std::uint32_t count = std::vector<std::uint32_t>{0, 1, 1, 2, 7}[rng() % 5];
    for (std::uint32_t a = 0; a < count; ++a) {
      const auto r = static_cast<std::uint32_t>(rng() % 1'000), c = static_cast<std::uint32_t>(rng() % 50);
      const auto rows = static_cast<std::uint32_t>(rng() % 3), cols = static_cast<std::uint32_t>(rng() % 2);
      m.areas.push_back(Area{r, c, r + rows, c + cols, rng() % 2});
    }
    nodes.put(k, m.areas, m.volatile_);
    truth.emplace(k, std::move(m));
  }
  ASSERT_EQ(nodes.size(), truth.size());
  std::size_t live = 0;
  for (std::uint32_t id = 0; id < nodes.id_bound(); ++id) live += nodes.live(id) ? 1 : 0;
  EXPECT_EQ(live, truth.size());
  for (const auto& [k, m] : truth) {
    const std::uint32_t id = nodes.id_of(k);
    ASSERT_NE(id, NodeTable::none);
    ASSERT_TRUE(nodes.live(id));
    EXPECT_EQ(nodes.key(id), k);
    EXPECT_EQ(nodes.is_volatile(id), m.volatile_);
    const auto got = nodes.areas(id);
    ASSERT_TRUE(std::equal(got.begin(), got.end(), m.areas.begin(), m.areas.end()));
  }
}

// Areas are stored packed when they fit the grid and a sheet index below 2^28 - 1, aside
// otherwise; either way every field reads back, through reuse of ids and compaction.
TEST(NodeTable, AreasReadBackPackedOrAside) {
  constexpr std::uint32_t last_row = CellRef::max_row, last_col = CellRef::max_col;
  const std::vector<Area> cases = {
      {0, 0, 0, 0, 0},                                       // A1
      {last_row, last_col, last_row, last_col, 0},           // the grid's last cell
      {0, 4'095, 7, 4'096, 3},                               // columns across the 12-bit split
      {5, 16'000, 900'000, last_col, (1u << 27) - 2},        // the largest packed sheet
      {1, 2, 3, 4, (1u << 27) - 1},                          // the first sheet kept aside
      {last_row, last_col, last_row, last_col, (1u << 27) - 2},  // a cell of the largest packed sheet
      {7, 2'047, 7, 2'047, (1u << 27) - 1},                  // a cell kept aside
      {0, 2'048, 0, 2'048, 5},                               // a cell's column across its 11-bit split
      {1, 2, 3, 4, std::size_t{1} << 40},                    // a sheet past 32 bits
      {0, 0, last_row + 1, 0, 1},                            // a row past the grid
      {0, last_col + 1, 0, last_col + 9, 1},                 // columns past the grid
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 2},
  };
  NodeTable nodes;
  // Two areas a node; every other node is erased, which compacts the pool more than once.
  constexpr std::uint32_t count = 20'000;
  auto areas_of = [&](std::uint32_t i) {
    return std::vector<Area>{cases[i % cases.size()], cases[(i / cases.size()) % cases.size()]};
  };
  for (std::uint32_t i = 0; i < count; ++i) nodes.put(CellKey{0, CellRef{i, 0}}, areas_of(i), false);
  for (std::uint32_t i = 0; i < count; i += 2) ASSERT_TRUE(nodes.erase(CellKey{0, CellRef{i, 0}}));
  // Freed ids are dealt again, with areas of their own.
  for (std::uint32_t i = 0; i < count; i += 2) nodes.put(CellKey{1, CellRef{i, 0}}, areas_of(i + 1), true);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (std::size_t sheet : {std::size_t{0}, std::size_t{1}}) {
      if ((i % 2 == 0) != (sheet == 1)) continue;
      const std::uint32_t id = nodes.id_of(CellKey{sheet, CellRef{i, 0}});
      ASSERT_NE(id, NodeTable::none);
      const std::vector<Area> want = areas_of(sheet == 1 ? i + 1 : i);
      const auto got = nodes.areas(id);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t a = 0; a < want.size(); ++a) EXPECT_EQ(got[a], want[a]) << "node " << i << " area " << a;
    }
  }
}

// Keys are stored packed when they fit the grid and a sheet index below 2^30 - 1, aside
// otherwise; either way each reads back whole, packed words keep the keys' order, a key given
// to a reused id replaces the old one, and a full wave's cells read them in id order.
TEST(NodeTable, KeysReadBackPackedOrAside) {
  constexpr std::uint32_t last_row = CellRef::max_row, last_col = CellRef::max_col;
  constexpr std::size_t last_packed_sheet = (std::size_t{1} << 30) - 2;
  const std::vector<CellKey> cases = {
      {0, CellRef{0, 0}},
      {0, CellRef{last_row, last_col}},
      {3, CellRef{0, last_col}},
      {3, CellRef{1, 0}},
      {last_packed_sheet, CellRef{last_row, last_col}},       // the largest packed key
      {last_packed_sheet + 1, CellRef{0, 0}},                 // the first sheet kept aside
      {std::size_t{1} << 40, CellRef{5, 6}},                  // a sheet past 32 bits
      {1, CellRef{last_row + 1, 0}},                          // a row past the grid
      {1, CellRef{0, last_col + 1}},                          // a column past the grid
      {2, CellRef{0xFFFFFFFFu, 0xFFFFFFFFu}},
  };
  NodeKeys keys;
  for (const CellKey& k : cases) keys.push_back(k);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(keys[i], cases[i]) << "key " << i;
  // Packed words compare as their keys.
  std::vector<CellKey> packed;
  for (const CellKey& k : cases)
    if (NodeKeys::fits(k)) packed.push_back(k);
  ASSERT_EQ(packed.size(), 5u);
  for (const CellKey& a : packed)
    for (const CellKey& b : packed) {
      NodeKeys two;
      two.push_back(a);
      two.push_back(b);
      EXPECT_EQ(*static_cast<const std::uint64_t*>(two.place(0)) < *static_cast<const std::uint64_t*>(two.place(1)), a < b);
    }
  // Through the node table (whose index takes sheets below 2^32): erased ids dealt again to
  // other cells, aside or packed.
  std::vector<CellKey> indexed;
  for (const CellKey& k : cases)
    if (k.sheet < (std::size_t{1} << 32) - 1) indexed.push_back(k);
  NodeTable nodes;
  for (const CellKey& k : indexed) nodes.put(k, {}, false);
  for (std::size_t i = 0; i < indexed.size(); i += 2) ASSERT_TRUE(nodes.erase(indexed[i]));
  std::vector<CellKey> moved;
  for (std::size_t i = 0; i < indexed.size(); i += 2) {
    moved.push_back(CellKey{indexed[i].sheet + 1, indexed[i].cell});
    nodes.put(moved.back(), {}, false);
  }
  for (const CellKey& k : moved) {
    const std::uint32_t id = nodes.id_of(k);
    ASSERT_NE(id, NodeTable::none);
    EXPECT_EQ(nodes.key(id), k);
  }
  for (std::size_t i = 1; i < indexed.size(); i += 2) EXPECT_EQ(nodes.key(nodes.id_of(indexed[i])), indexed[i]);
  // Every node's cell by id, as a full recalculation reads them.
  const WaveCells every = WaveCells::every_node(nodes.keys());
  ASSERT_EQ(every.size(), nodes.id_bound());
  std::size_t n = 0;
  for (const CellKey k : every) EXPECT_EQ(k, nodes.key(static_cast<std::uint32_t>(n++)));
  EXPECT_EQ(n, every.size());
  EXPECT_FALSE(every.is_sorted());
  const std::vector<CellKey> list = {cases[0], cases[2], cases[3]};
  EXPECT_TRUE(WaveCells(list).is_sorted());
}

}  // namespace
}  // namespace quorvane::calc
