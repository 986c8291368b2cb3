// Tests for the interval lists and the dependency graph's indexes and queries.
#include "calc/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace quorvane::calc {
namespace {

using Entry = IntervalEntry<std::uint32_t>;

// A query reports pending entries before settled ones, so the raw order depends on when the list
// last settled. Sorting removes that, while duplicates stay, so an entry reported twice still
// fails a comparison.
std::vector<std::uint32_t> query_sorted(const Intervals<std::uint32_t>& list, std::uint32_t a, std::uint32_t b) {
  std::vector<std::uint32_t> got;
  list.query(a, b, [&](std::uint32_t v) { got.push_back(v); });
  std::sort(got.begin(), got.end());
  return got;
}

TEST(Intervals, RandomOperationsMatchABruteForceList) {
  // The fixed seed repeats the same operations on every run, so the round and op printed by a
  // failure lead back to the same state.
  std::mt19937 rng(20'260'413);
  for (int round = 0; round < 40; ++round) {
    Intervals<std::uint32_t> list;
    std::set<Entry> truth;
    // Fifty rows make entries overlap and repeat often; 5'000 rows spread them thin, so many
    // queries hit only a few.
    const std::uint32_t rows = round % 2 == 0 ? 50 : 5'000;
    for (int op = 0; op < 1'500; ++op) {
      const int what = static_cast<int>(rng() % 10);
      if (what < 5) {
        const std::uint32_t a = rng() % rows, b = rng() % rows;
        // Start must not exceed end, hence min and max. With only eight values, one value often
        // sits under several intervals and is then expected once for each of them.
        const Entry e{std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(rng() % 8)};
        list.add(e);
        // The set ignores an entry it already holds, so the list must also treat a second add of
        // the same interval and value as no change.
        truth.insert(e);
      } else if (what < 8 && !truth.empty()) {
        // Mostly live entries, sometimes one that was never added.
        Entry e;
        // Start and end are not ordered here, so the entry may even be reversed. Removing
        // something absent must leave the answers alone, and if the draw happens to be live, both
        // sides drop it.
        if (rng() % 4 == 0) {
          e = Entry{static_cast<std::uint32_t>(rng() % rows), static_cast<std::uint32_t>(rng() % rows), 3};
        } else {
          auto it = truth.begin();
          // The modulo needs a non-empty set, which the branch condition ensures. While the set is
          // empty, draws 5 to 7 fall through to the plain settle at the end.
          std::advance(it, rng() % truth.size());
          e = *it;
        }
        list.remove(e);
        truth.erase(e);
      } else if (what == 8) {
        // The result tells whether the list holds no entries, and it must be right whether or not
        // this call rebuilt anything.
        const bool empty = list.settle_if_needed();
        EXPECT_EQ(empty, truth.empty());
      } else {
        list.settle();
      }
      // The window is up to a fifth of the rows long and may run past the last row: with 50 rows,
      // a = 49 can give b = 59.
      const std::uint32_t a = rng() % rows, b = a + rng() % (rows / 5 + 1);
      std::vector<std::uint32_t> want;
      // Both ends are inclusive, so touching counts as overlap: an entry 3..7 answers a query 7..9
      // because 3 <= 9 and 7 >= 7.
      for (const Entry& e : truth)
        if (e.start <= b && e.end >= a) want.push_back(e.value);
      std::sort(want.begin(), want.end());
      ASSERT_EQ(query_sorted(list, a, b), want) << "round " << round << " op " << op;
    }
  }
}

// Many readers of a few ranges (a filled column reading one table): settling folds the readers
// of each range into one group entry, and additions, removals and settles through the groups
// answer as the plain list does.
TEST(Intervals, GroupsOfEqualIntervalsMatchABruteForceList) {
  std::mt19937 rng(20'261'215);
  // The first range is listed twice so that it is drawn about two times in five, giving one group
  // far larger than the others. There are four distinct ranges in all.
  const Entry ranges[] = {{2, 500, 0}, {2, 500, 0}, {10, 10, 0}, {0, 3, 0}, {7, 9, 0}};
  for (int round = 0; round < 20; ++round) {
    Intervals<std::uint32_t> list;
    std::set<Entry> truth;
    // A fill: every range read by many readers, staged and settled at once.
    for (std::uint32_t id = 0; id < 200; ++id) {
      Entry e = ranges[rng() % std::size(ranges)];
      // A distinct id per reader makes 200 distinct entries, so none is lost as a duplicate before
      // the counts below are checked.
      e.value = id;
      list.stage(e);
      truth.insert(e);
    }
    list.settle();
    // With 200 readers on four distinct ranges, nearly all must sit inside groups, and the settled
    // list must shrink to a handful of entries.
    ASSERT_GT(list.grouped_len(), 150u);
    ASSERT_LE(list.settled_len(), 8u);
    for (int op = 0; op < 600; ++op) {
      const int what = static_cast<int>(rng() % 10);
      Entry e = ranges[rng() % std::size(ranges)];
      // Ids 200 to 259 were never staged, and a lower id may be paired with a range it did not
      // have. Edits therefore hit group members, absent entries and newcomers alike.
      e.value = static_cast<std::uint32_t>(rng() % 260);
      if (what < 4) {
        list.add(e);
        truth.insert(e);
      } else if (what < 8) {
        list.remove(e);
        truth.erase(e);
      } else if (what == 8) {
        EXPECT_EQ(list.settle_if_needed(), truth.empty());
      } else if (op % 7 == 0) {
        list.settle();
      }
      // The windows cover every range, a point inside 2..500 and 7..9, the single row 10 together
      // with 2..500, and rows starting just past 500, where nothing may answer.
      for (const auto& [a, b] : {std::pair{0u, 600u}, std::pair{8u, 8u}, std::pair{10u, 11u}, std::pair{501u, 900u}}) {
        std::vector<std::uint32_t> want;
        for (const Entry& t : truth)
          if (t.start <= b && t.end >= a) want.push_back(t.value);
        std::sort(want.begin(), want.end());
        ASSERT_EQ(query_sorted(list, a, b), want) << "round " << round << " op " << op;
      }
    }
    // Every reader gone: the list says it is empty once settled.
    for (const Entry& t : truth) list.remove(t);
    list.settle();
    EXPECT_TRUE(list.settle_if_needed());
  }
}

// A group answers its readers in ascending order, as the entries it replaces did.
TEST(Intervals, AGroupAnswersItsReadersInOrder) {
  Intervals<std::uint32_t> list;
  for (std::uint32_t id : {9u, 3u, 7u, 1u, 5u}) list.stage(Entry{4, 8, id});
  list.stage(Entry{0, 2, 4});
  list.settle();
  // Five readers of 4..8 become one group entry, and the lone reader of 0..2 is the other.
  EXPECT_EQ(list.settled_len(), 2u);
  list.remove(Entry{4, 8, 7});
  std::vector<std::uint32_t> got;
  list.query(0, 10, [&](std::uint32_t v) { got.push_back(v); });
  // Value 4 leads because its interval starts at 0, before the group's 4. The group then lists its
  // remaining readers by value, without the removed 7 and without needing a settle.
  EXPECT_EQ(got, (std::vector<std::uint32_t>{4, 1, 3, 5, 9}));
  // Reader 7 still belongs to the settled group, so adding it again revives it in place: below it
  // appears between 5 and 9, not among the pending entries.
  list.add(Entry{4, 8, 7});
  list.add(Entry{4, 8, 2});  // not in the group: pending, answered first
  got.clear();
  list.query(5, 5, [&](std::uint32_t v) { got.push_back(v); });
  EXPECT_EQ(got, (std::vector<std::uint32_t>{2, 1, 3, 5, 7, 9}));
}

TEST(Intervals, SettledEntriesComeInAscendingOrderAfterPendingOnes) {
  Intervals<std::uint32_t> list;
  list.add(Entry{5, 9, 1});
  list.add(Entry{0, 3, 2});
  list.settle();
  list.add(Entry{1, 1, 3});
  std::vector<std::uint32_t> got;
  list.query(0, 10, [&](std::uint32_t v) { got.push_back(v); });
  // Value 3 comes first because it is pending, although its interval starts at 1. The settled ones
  // follow by start, 0..3 before 5..9, which is neither insertion order nor value order.
  EXPECT_EQ(got, (std::vector<std::uint32_t>{3, 2, 1}));
}

TEST(Intervals, RebuildsOnlyPastTheLimits) {
  Intervals<std::uint32_t> list;
  // Exactly 32 pending entries are still tolerated; the 33rd, added below, is what triggers the
  // rebuild.
  for (std::uint32_t i = 0; i < 32; ++i) list.add(Entry{i, i, 0});
  list.settle_if_needed();
  EXPECT_EQ(list.pending_len(), 32u);
  list.add(Entry{40, 40, 0});
  list.settle_if_needed();
  EXPECT_EQ(list.pending_len(), 0u);
  EXPECT_EQ(list.settled_len(), 33u);
  for (std::uint32_t i = 0; i < 32; ++i) list.remove(Entry{i, i, 0});
  list.settle_if_needed();
  EXPECT_EQ(list.removed_count(), 32u);  // not more than 32
  // This is the 33rd removal, which passes the limit. It also takes the last live entry, so the
  // rebuild leaves nothing and the call reports an empty list.
  list.remove(Entry{40, 40, 0});
  EXPECT_TRUE(list.settle_if_needed());
  EXPECT_EQ(list.settled_len(), 0u);
}

// The text must be valid notation, since the parse result is dereferenced unchecked. Sheets count
// from zero.
Area area(const char* a1, std::size_t sheet = 0) { return Area::of(sheet, *RangeRef::parse(a1)); }
CellKey key(const char* a1, std::size_t sheet = 0) { return CellKey{sheet, *CellRef::parse(a1)}; }

// Results keep the graph's own order and any repeats; a test expecting several different readers
// has to sort them or compare only the count.
std::vector<CellKey> deps(const Graph& g, const char* cell, std::size_t sheet = 0) {
  std::vector<CellKey> out;
  g.dependents(sheet, *CellRef::parse(cell), out);
  return out;
}

// Sorted for comparison but not stripped of duplicates, so a reader reported twice for one range
// makes the test fail.
std::vector<CellKey> range_deps(const Graph& g, const char* range, std::size_t sheet = 0,
                                Graph::Readers readers = Graph::Readers::all) {
  std::vector<CellKey> out;
  g.dependents_of_range(sheet, *RangeRef::parse(range), out, readers);
  std::sort(out.begin(), out.end());
  return out;
}

// Inserts, lookups and erasures over a few sheets, columns and row blocks (blocks emptied and
// reused) agree with an ordered map.
TEST(BlockIndex, RandomOperationsMatchAMap) {
  std::mt19937 rng(20'261'214);
  BlockIndex index;
  std::map<CellKey, std::uint32_t> truth;
  for (int op = 0; op < 20'000; ++op) {
    // Clearing halfway checks that the same index works again from empty, with nothing left over
    // from the first half.
    if (op == 10'000) {
      index.clear();
      truth.clear();
    }
    const std::size_t sheet = rng() % 3;
    // Rows fall either in 0..69 or in a band of 70 close to the grid's last row. With three sheets
    // and four columns there are few enough keys for inserts, erasures and lookups to meet often.
    const auto row = static_cast<std::uint32_t>(rng() % 70 + (rng() % 2 ? CellRef::max_row - 80 : 0));
    const CellKey k{sheet, CellRef{row, static_cast<std::uint32_t>(rng() % 4)}};
    const auto number = static_cast<std::uint32_t>(op);
    switch (rng() % 3) {
      case 0: {
        auto [it, fresh] = truth.emplace(k, number);
        // Inserting a key that is present keeps its old number and returns it, just as emplace
        // leaves the map's entry untouched.
        ASSERT_EQ(index.insert(k, number), it->second);
        break;
      }
      case 1: {
        auto it = truth.find(k);
        ASSERT_EQ(index.erase(k), it == truth.end() ? BlockIndex::none : it->second);
        if (it != truth.end()) truth.erase(it);
        break;
      }
      default: {
        auto it = truth.find(k);
        ASSERT_EQ(index.find(k), it == truth.end() ? BlockIndex::none : it->second);
      }
    }
    ASSERT_EQ(index.size(), truth.size());
  }
  for (const auto& [k, number] : truth) EXPECT_EQ(index.find(k), number);
  // A column filled in order, a block emptied and its room taken by another column.
  index.clear();
  for (std::uint32_t r = 0; r < 40; ++r) ASSERT_EQ(index.insert(CellKey{0, CellRef{r, 2}}, r), r);
  // Rows 32 to 39 are the last ones filled in this column, so erasing them leaves nothing of it
  // from row 32 on.
  for (std::uint32_t r = 32; r < 40; ++r) ASSERT_EQ(index.erase(CellKey{0, CellRef{r, 2}}), r);
  for (std::uint32_t r = 32; r < 48; ++r) ASSERT_EQ(index.insert(CellKey{0, CellRef{r, 3}}, 100 + r), 100 + r);
  // Column 2 returns to rows it had given up, while column 3 holds the same rows. The lookups
  // below check that 35 in column 3 still gives 100 + 35 = 135 and that the old number of row 36
  // does not reappear.
  ASSERT_EQ(index.insert(CellKey{0, CellRef{35, 2}}, 7), 7u);
  EXPECT_EQ(index.find(CellKey{0, CellRef{35, 3}}), 135u);
  EXPECT_EQ(index.find(CellKey{0, CellRef{36, 2}}), BlockIndex::none);
  EXPECT_EQ(index.find(CellKey{0, CellRef{31, 2}}), 31u);
  EXPECT_EQ(index.size(), 32u + 16u + 1u);
}

// Readers of a cell through every form its set takes (inline, spilled list, hash set, back
// inline), against ordered lists: the order of insertion is kept while there are few readers.
TEST(LinkTable, RandomOperationsMatchOrderedLists) {
  std::mt19937 rng(20'261'214);
  LinkTable links;
  std::map<CellKey, std::vector<std::uint32_t>> truth;
  std::set<CellKey> hashed;  // cells whose set has had more readers than a list holds, until emptied
  for (int op = 0; op < 30'000; ++op) {
    if (op == 15'000) {
      links.clear();
      truth.clear();
      hashed.clear();
    }
    const CellKey k{rng() % 2, CellRef{static_cast<std::uint32_t>(rng() % 40 + (rng() % 2 ? CellRef::max_row - 40 : 0)),
                                       static_cast<std::uint32_t>(rng() % 3)}};
    const auto id = static_cast<std::uint32_t>(rng() % 14);
    // This creates an empty list for a cell not seen before. It is dropped again at the end of the
    // step if still empty, so that the sizes compare only cells with readers.
    auto& want = truth[k];
    if (rng() % 5 < 3) {
      links.add(k, id);
      // A repeated add neither duplicates the reader nor moves it to the end.
      if (std::find(want.begin(), want.end(), id) == want.end()) want.push_back(id);
    } else {
      links.erase(k, id);
      // Erasing closes the gap and keeps the others in order, so a small set may not fill the hole
      // with its last reader.
      if (auto it = std::find(want.begin(), want.end(), id); it != want.end()) want.erase(it);
    }
    std::vector<std::uint32_t> got;
    links.for_each_reader(k, [&](std::uint32_t r) { got.push_back(r); });
    // Once a cell has passed the small limit its order is no longer compared, even after it
    // shrinks below the limit; only emptying it restores the ordered check.
    if (want.size() > LinkSet::small_limit) hashed.insert(k);
    if (hashed.contains(k)) {
      std::sort(got.begin(), got.end());
      std::vector<std::uint32_t> sorted = want;
      std::sort(sorted.begin(), sorted.end());
      ASSERT_EQ(got, sorted);
    } else {
      ASSERT_EQ(got, want);
    }
    if (want.empty()) {
      truth.erase(k);
      hashed.erase(k);
    }
    ASSERT_EQ(links.size(), truth.size());
  }
  std::size_t cells = 0;
  // One hint is carried across the whole walk, so each lookup starts from what the previous cell
  // left in it and must still find the right readers.
  LinkTable::Hint hint;
  links.for_each([&](const CellKey& k, const LinkSet& set) {
    ++cells;
    // Checked before indexing, because truth[k] would insert a missing key. A failure here leaves
    // only the lambda, so the walk goes on.
    ASSERT_TRUE(truth.contains(k));
    EXPECT_EQ(set.size(), truth[k].size());
    std::size_t through_hint = 0;
    links.for_each_reader(k, hint, [&](std::uint32_t) { ++through_hint; });
    EXPECT_EQ(through_hint, truth[k].size());
  });
  EXPECT_EQ(cells, truth.size());
}

TEST(Graph, AFormulaReachingACellTwiceIsListedTwice) {
  Graph g;
  g.insert(key("B1"), Node{{area("A1:A10"), area("A5")}, false});
  g.settle();
  // A5 lies in the range and is also named alone, so B1 is reported once for each area; the query
  // does not merge them.
  EXPECT_EQ(deps(g, "A5"), (std::vector<CellKey>{key("B1"), key("B1")}));
  EXPECT_EQ(deps(g, "A6"), (std::vector<CellKey>{key("B1")}));
  EXPECT_TRUE(deps(g, "A11").empty());
  EXPECT_TRUE(deps(g, "A5", 1).empty());
}

TEST(Graph, WidthDecidesTheIndex) {
  Graph g;
  g.insert(key("A2"), Node{{area("A1:BL1")}, false});
  g.insert(key("A3"), Node{{area("A1:BM1")}, false});
  g.insert(key("A4"), Node{{area("1:1")}, false});
  g.settle();
  // A1:BL1 spans 64 columns and gets an entry in each column's list. A1:BM1, with 65, and the
  // whole row 1:1 go to the sheet's single wide list instead.
  EXPECT_EQ(g.column_index.size(), 64u);
  ASSERT_EQ(g.wide_index.size(), 1u);
  // Two entries are too few for a rebuild, so they are still pending after the settle, and the
  // queries below must find them there.
  EXPECT_EQ(g.wide_index.at(0).pending_len(), 2u);
  EXPECT_EQ(deps(g, "BL1").size(), 3u);
  EXPECT_EQ(deps(g, "BM1").size(), 2u);
  EXPECT_EQ(deps(g, "BN1").size(), 1u);
  EXPECT_EQ(deps(g, "XFD1"), (std::vector<CellKey>{key("A4")}));
}

TEST(Graph, RemoveAndReinsertBeforeSettleLeavesOneEntry) {
  Graph g;
  g.insert(key("C1"), Node{{area("A1:B10")}, false});
  g.settle();
  g.settle();
  // Force the entries into the settled list.
  for (auto& [sc, list] : g.column_index) list.settle();
  g.remove(key("C1"));
  EXPECT_TRUE(deps(g, "A3").empty());
  g.insert(key("C1"), Node{{area("A1:B10")}, false});
  EXPECT_EQ(deps(g, "A3"), (std::vector<CellKey>{key("C1")}));
  g.settle();
  for (auto& [sc, list] : g.column_index) {
    // Adding the same interval back cancels its removal mark, so no second copy waits in pending
    // and no removal is left to apply.
    EXPECT_EQ(list.settled_len(), 1u);
    EXPECT_EQ(list.pending_len(), 0u);
    EXPECT_EQ(list.removed_count(), 0u);
  }
}

TEST(Graph, RemovingTheLastReaderDropsTheLists) {
  Graph g;
  // One area for each index: a short column range, a 702-column range for the wide index and a
  // single cell for the links. The flag adds the volatile set.
  g.insert(key("C1"), Node{{area("B1:B5"), area("A1:ZZ3"), area("D4")}, true});
  g.settle();
  EXPECT_EQ(g.column_index.size(), 1u);
  EXPECT_EQ(g.wide_index.size(), 1u);
  EXPECT_EQ(g.cell_links.size(), 1u);
  EXPECT_EQ(g.volatile_cells.size(), 1u);
  g.remove(key("C1"));
  // The column and wide lists are checked for emptiness only after this settle; until then a list
  // may remain with its removals noted.
  g.settle();
  EXPECT_TRUE(g.column_index.empty());
  EXPECT_TRUE(g.wide_index.empty());
  EXPECT_TRUE(g.cell_links.empty());
  EXPECT_TRUE(g.volatile_cells.empty());
  EXPECT_TRUE(g.nodes.empty());
}

TEST(Graph, KeyWithoutNode) {
  Graph g;
  // The set is filled directly, without a node, so the removal has to clear the volatile mark even
  // when it finds no node to remove.
  g.volatile_cells.insert(key("A1"));
  g.remove(key("A1"));
  EXPECT_TRUE(g.volatile_cells.empty());
  EXPECT_TRUE(g.precedents_of(key("A1")).empty());
  // A node without areas is stored and marked volatile but must leave every index and both dirty
  // sets untouched.
  g.insert(key("A2"), Node{{}, true});
  EXPECT_EQ(g.nodes.size(), 1u);
  EXPECT_EQ(g.volatile_cells.size(), 1u);
  EXPECT_TRUE(g.cell_links.empty() && g.column_index.empty() && g.wide_index.empty());
  EXPECT_TRUE(g.dirty_columns.empty() && g.dirty_sheets.empty());
}

TEST(Graph, PrecedentsOfKeepsOrderAndDuplicates) {
  Graph g;
  const std::vector<Area> areas{area("A5"), area("A1:A10"), area("A5")};
  g.insert(key("B1"), Node{areas, false});
  EXPECT_EQ(g.precedents_of(key("B1")), areas);
}

TEST(Graph, RangeQueriesSmallAndWholeColumn) {
  Graph g;
  g.insert(key("C1"), Node{{area("A3")}, false});
  g.insert(key("C2"), Node{{area("A900000")}, false});
  g.insert(key("C3"), Node{{area("B2:B4")}, false});
  g.insert(key("C4"), Node{{area("A10:CZ10")}, false});
  g.insert(key("C5"), Node{{area("A3", 1)}, false});
  g.settle();
  EXPECT_EQ(range_deps(g, "A1:A5"), (std::vector<CellKey>{key("C1")}));
  EXPECT_EQ(range_deps(g, "A:A"), (std::vector<CellKey>{key("C1"), key("C2"), key("C4")}));
  EXPECT_EQ(range_deps(g, "A2:B3"), (std::vector<CellKey>{key("C1"), key("C3")}));
  EXPECT_EQ(range_deps(g, "CZ1:DA100"), (std::vector<CellKey>{key("C4")}));
  // C4 reads 104 columns of this range and still must appear only once.
  EXPECT_EQ(range_deps(g, "A1:XFD1048576"), (std::vector<CellKey>{key("C1"), key("C2"), key("C3"), key("C4")}));
  EXPECT_EQ(range_deps(g, "A:A", 1), (std::vector<CellKey>{key("C5")}));
  // The readers of single cells apart from those of areas, over a small range and a large one.
  EXPECT_EQ(range_deps(g, "A2:B10", 0, Graph::Readers::cells), (std::vector<CellKey>{key("C1")}));
  EXPECT_EQ(range_deps(g, "A2:B10", 0, Graph::Readers::areas), (std::vector<CellKey>{key("C3"), key("C4")}));
  EXPECT_EQ(range_deps(g, "A:B", 0, Graph::Readers::cells), (std::vector<CellKey>{key("C1"), key("C2")}));
  EXPECT_EQ(range_deps(g, "A:B", 0, Graph::Readers::areas), (std::vector<CellKey>{key("C3"), key("C4")}));
}

TEST(Graph, ACellReadByManyFormulas) {
  Graph g;
  // Rows and columns count from zero, so the formulas are B1 to B20, each reading A1.
  for (std::uint32_t r = 0; r < 20; ++r) g.insert(CellKey{0, CellRef{r, 1}}, Node{{area("A1")}, false});
  EXPECT_EQ(deps(g, "A1").size(), 20u);
  for (std::uint32_t r = 0; r < 20; r += 2) g.remove(CellKey{0, CellRef{r, 1}});
  auto left = deps(g, "A1");
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 10u);
  // Removing the even zero-based rows takes B1, B3 and so on, which makes B2 the smallest key
  // left.
  EXPECT_EQ(left.front(), key("B2"));
  for (std::uint32_t r = 1; r < 20; r += 2) g.remove(CellKey{0, CellRef{r, 1}});
  EXPECT_TRUE(g.cell_links.empty());
  // Below the hash-set size: readers leave in any order and come back without duplicates.
  for (std::uint32_t n : {1u, 2u, 3u, 4u, 7u, 8u, 9u}) {
    SCOPED_TRACE(n);
    for (std::uint32_t r = 0; r < n; ++r) g.insert(CellKey{0, CellRef{r, 1}}, Node{{area("A1")}, false});
    // B1 is already a reader, so this insert replaces its node, and the count must stay at n.
    g.insert(CellKey{0, CellRef{0, 1}}, Node{{area("A1")}, false});
    EXPECT_EQ(deps(g, "A1").size(), n);
    g.remove(CellKey{0, CellRef{0, 1}});
    EXPECT_EQ(deps(g, "A1").size(), n - 1);
    // The test and decrement run from n - 1 down to 1, since B1 is already gone: n = 4 removes
    // rows 3, 2, 1, and n = 1 removes nothing. This is the reverse of the insertion order.
    for (std::uint32_t r = n; r-- > 1;) g.remove(CellKey{0, CellRef{r, 1}});
    EXPECT_TRUE(g.cell_links.empty());
  }
}

// A graph filled in bulk answers every query as one built by single insertions, before and
// after later edits; cells read by one to many formulas, lines, wide areas, several sheets.
TEST(Graph, FillAgreesWithInsert) {
  std::mt19937 rng(20'261'214);
  auto next = [&] { return static_cast<std::uint32_t>(rng()); };
  auto random_area = [&] {
    const std::uint32_t r = next() % 40, c = next() % 6;
    switch (next() % 4) {
      case 0:
      case 1:
        return Area{r % 8, c, r % 8, c, next() % 2};  // a few cells read by many
      case 2:
        return Area{r, c, r + next() % 30, c + next() % 3, next() % 2};
      default:
        // Columns 0 to at least 70 make 71 or more, past the 64 that the column lists take, so
        // these areas land in the wide index.
        return Area{r, 0, r + next() % 5, 70 + next() % 10, next() % 2};
    }
  };
  std::vector<std::pair<CellKey, Node>> nodes;
  for (std::uint32_t i = 0; i < 400; ++i) {
    Node n;
    for (std::uint32_t a = rng() % 4; a > 0; --a) n.areas.push_back(random_area());
    n.volatile_ = rng() % 10 == 0;
    // Row and column come from i alone, giving 400 distinct positions whatever sheet is drawn, so
    // no node overwrites another.
    nodes.emplace_back(CellKey{rng() % 2, CellRef{i / 8, 10 + i % 8}}, std::move(n));
  }
  Graph inserted, filled;
  for (const auto& [k, n] : nodes) inserted.insert(k, n);
  inserted.settle();
  filled.insert(key("A1"), Node{{area("B1:B3")}, false});  // a fill starts from a cleared graph
  filled.settle();
  filled.clear();
  for (const auto& [k, n] : nodes) filled.fill(k, n.areas, n.volatile_);
  filled.settle();
  auto same = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(filled.nodes.size(), inserted.nodes.size());
    EXPECT_EQ(filled.volatile_cells, inserted.volatile_cells);
    // The areas reach at most row 39 + 29 = 68 and column 79, so this scan covers them and a
    // margin where no reader may appear.
    for (std::size_t sheet = 0; sheet < 2; ++sheet)
      for (std::uint32_t r = 0; r < 80; ++r)
        for (std::uint32_t c = 0; c < 90; ++c) {
          std::vector<CellKey> a, b;
          inserted.dependents(sheet, CellRef{r, c}, a);
          filled.dependents(sheet, CellRef{r, c}, b);
          // Filling and inserting may list readers in different orders; only the readers and their
          // repeats have to agree.
          std::sort(a.begin(), a.end());
          std::sort(b.begin(), b.end());
          ASSERT_EQ(a, b) << sheet << " " << r << " " << c;
        }
    for (const auto& [k, n] : nodes) ASSERT_EQ(filled.precedents_of(k), inserted.precedents_of(k));
  };
  same("filled");
  for (std::size_t i = 0; i < nodes.size(); i += 3) {
    inserted.remove(nodes[i].first);
    filled.remove(nodes[i].first);
  }
  // Multiples of 21 were removed just above and come back here, such as 21 itself; other multiples
  // of 7 are inserted over a node that is still present.
  for (std::size_t i = 0; i < nodes.size(); i += 7) {
    inserted.insert(nodes[i].first, nodes[i].second);
    filled.insert(nodes[i].first, nodes[i].second);
  }
  inserted.settle();
  filled.settle();
  same("edited");
}

TEST(Graph, FxHashOfACellKey) {
  FxHasher h;
  h.feed(1);
  // Feeding 1 into a zero state yields the multiplier itself, as (0 rotated ^ 1) times the
  // constant is the constant.
  EXPECT_EQ(h.state, 0x517CC1B727220A95ull);
  h.feed(2);
  // The shifts by 5 and 59 add up to 64, which is a left rotation by 5. The next word is then
  // xored in and the product wraps modulo 2^64.
  const std::uint64_t rotated = (0x517CC1B727220A95ull << 5) | (0x517CC1B727220A95ull >> 59);
  EXPECT_EQ(h.state, (rotated ^ 2) * 0x517CC1B727220A95ull);
}

}  // namespace
}  // namespace quorvane::calc
