// The built program's check on real files whose content a save once dropped without a word: each
// kind is now written back, or was never content, or is dropped with a warning that names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/corpus.h"
#include "json/json_reader.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::Outcome;
using testing::run_program;

struct Case {
  std::string file;  // under the corpus
  std::vector<std::string> kinds;
  bool told;  // dropped with a warning naming it; otherwise not dropped at all
};

TEST(UntoldKinds, EachKindIsKeptOrTold) {
  const std::vector<Case> cases = {
      // A drawing's links to places in the workbook.
      {"poi/test-data/openxml4j/50154.xlsx", {"rel:hyperlink"}, false},
      {"poi/test-data/spreadsheet/47504.xlsx", {"rel:hyperlink"}, false},
      // Custom XML data the package itself relates.
      {"PhpSpreadsheet/tests/data/Writer/XLSX/grouped_images.xlsx", {"rel:customXml", "rel:customXmlProps"}, false},
      // A relationship with neither id nor target.
      {"poi/test-data/spreadsheet/64450.xlsx", {"rel:externalLinkPath"}, false},
      // Cell metadata no cell names.
      {"IronCalc/xlsx/tests/calc_tests/LOOKUP_AND_REFERENCE/XMATCH_arrays.xlsx", {"rel:sheetMetadata"}, false},
      // Column entries that say what the defaults say.
      {"test_files/minimal_112.xlsx", {"sheet:cols"}, false},
      // Dropped on purpose, and said.
      {"poi/test-data/spreadsheet/simple-monthly-budget.xlsx", {"rel:image"}, true},
      {"xlnt/samples/data/sample1.xlsx", {"rel:image"}, true},
      {"test_files/wps/fn.xlsx", {"rel:sheetMetadata", "rel:rdRichValue", "rel:rdRichValueStructure"}, true},
      {"poi/test-data/spreadsheet/bug66827.xlsx", {"book:definedNames"}, true},
      {"poi/test-data/spreadsheet/sample.strict.xlsx", {"rel:printerSettings"}, true},
      {"poi/test-data/integration/stress002.xlsx", {"rel:vbaProject"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome r = run_program({"check", "--json", std::string(QV_CORPUS_DIR) + "/" + c.file});
    const auto doc = parse_json(r.out);
    ASSERT_TRUE(doc) << r.out << r.err;
    const Json& rt = *doc->get("files")->as_array()->at(0).get("roundTrip");
    for (const std::string& kind : c.kinds) {
      bool listed = false;
      for (const Json& d : *rt.get("dropped")->as_array()) {
        if (*d.get("kind") != Json(kind)) continue;
        listed = true;
        EXPECT_EQ(*d.get("told"), Json(true)) << d.dump();
      }
      EXPECT_EQ(listed, c.told) << kind << "\n" << rt.dump();
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
