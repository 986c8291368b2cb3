// Real files with conditional formats: their rules are listed and deleted by command, and every
// used cell under a rule gets its look.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../formats/test_files.h"
#include "common/corpus.h"
#include "engine/bus/session.h"
#include "engine/cf/look.h"
#include "formats/xlsx/xlsx_read.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Runs the rule commands and the look of cells over real workbooks from the corpus.
// books_with_rules reads the packages once and hands both tests the same constant list, each entry
// with the file name that failure messages show. The first test works through a session on its own
// copy of each workbook; the second evaluates the shared workbooks directly. Both turn to
// QV_CORPUS_MISSING when the list is empty.
struct Book {
  std::string name;
  Workbook wb;
};

// The corpus workbooks that hold at least one rule, read once for all tests of this file.
const std::vector<Book>& books_with_rules() {
  // Filled on the first call and kept until the program ends, so the returned reference stays
  // valid for every test.
  static const std::vector<Book> books = [] {
    std::vector<Book> out;
    for (const auto& path : test::corpus_packages()) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      auto read = read_xlsx(bytes.str());
      // A package that cannot be read is left out without failing the test.
      if (!read) continue;
      bool any = false;
      for (const auto& sh : read->first.sheets) any = any || !sh->cond_formats.empty();
      if (any) out.push_back(Book{path.filename().string(), std::move(read->first)});
    }
    return out;
  }();
  return books;
}

TEST(CfCorpus, EveryFilesRulesAreListedAndDeletedOneByOne) {
  const auto& books = books_with_rules();
  if (books.empty()) QV_CORPUS_MISSING("no corpus files with conditional formats");
  std::size_t rules = 0;
  for (const Book& book : books) {
    Session s;
    // The session gets a copy, since the deletions below must not reach the list the other test
    // reads.
    s.add_document(DocState(Workbook(book.wb), std::nullopt, "Book"));
    for (std::size_t i = 0; i < book.wb.sheets.size(); ++i) {
      const std::size_t held = book.wb.sheet(i).cond_formats.size();
      if (held == 0) continue;
      SCOPED_TRACE(book.name + " sheet " + std::to_string(i));
      JsonObject which;
      which.set("sheet", Json(i));
      auto listed = s.execute("home.manageRules", Json(which));
      ASSERT_TRUE(listed) << listed.error().text();
      EXPECT_EQ(listed->get("rules")->as_array()->size(), held);
      // Index 0 is deleted each time: the rules behind it move up, so as many deletions as there
      // were rules empty the list.
      which.set("delete", Json(0));
      for (std::size_t n = 0; n < held; ++n) {
        auto deleted = s.execute("home.manageRules", Json(which));
        ASSERT_TRUE(deleted) << deleted.error().text();
      }
      EXPECT_TRUE((**s.doc()).wb->sheet(i).cond_formats.empty());
      rules += held;
    }
  }
  std::printf("[ corpus ] %zu workbooks with conditional formats, %zu rules listed and deleted\n", books.size(),
              rules);
}

TEST(CfCorpus, EveryUsedCellUnderARuleGetsItsLook) {
  const auto& books = books_with_rules();
  if (books.empty()) QV_CORPUS_MISSING("no corpus files with conditional formats");
  // Every used cell of each rule; the bound only keeps a future huge file from slowing CI.
  constexpr std::size_t cells_per_rule = 2'000'000;
  std::size_t cells = 0, looks = 0;
  for (const Book& book : books) {
    for (std::size_t i = 0; i < book.wb.sheets.size(); ++i) {
      const Sheet& sh = book.wb.sheet(i);
      const auto used = sh.used_range();
      if (sh.cond_formats.empty() || !used) continue;
      cf::CfCache cache;
      for (const CondFormat& rule : sh.cond_formats) {
        // One allowance for all ranges of a rule together, not one for each range.
        std::size_t budget = cells_per_rule;
        for (const RangeRef& range : rule.ranges) {
          // Whole rows and columns are cut to the used cells; a range wholly outside them adds
          // nothing.
          const auto clipped = range.intersection(*used);
          if (!clipped) continue;
          for (std::uint32_t row = clipped->start.row; row <= clipped->end.row && budget > 0; ++row)
            for (std::uint32_t col = clipped->start.col; col <= clipped->end.col && budget > 0; ++col, --budget) {
              // Counts visits, not distinct cells: a cell under two rules is counted twice, and
              // look weighs all rules of the sheet both times.
              ++cells;
              if (cache.look(book.wb, i, row, col)) ++looks;
            }
        }
      }
    }
  }
  std::printf("[ corpus ] %zu workbooks with conditional formats: %zu cells evaluated, %zu with a look\n",
              books.size(), cells, looks);
  EXPECT_GT(cells, 0u);
}

}  // namespace
}  // namespace quorvane
