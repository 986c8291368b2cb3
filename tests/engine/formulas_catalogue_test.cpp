// The function catalogue and evaluating formula text in place.
#include "engine/cmd/formulas/formulas.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bus/session.h"
#include "functions/registry.h"
#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

Json obj(std::initializer_list<JsonObject::Member> members) { return Json(JsonObject(members)); }

// Gives the names in listing order, or nothing when the answer is no array. Each entry must hold a
// string `name`.
std::vector<std::string> names_of(const Json& list) {
  std::vector<std::string> out;
  if (const JsonArray* a = list.as_array())
    for (const Json& e : *a) out.push_back(*e.get("name")->as_string());
  return out;
}

bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class FormulasCmd : public engine_testing::HeadlessFixture {
 protected:
  void SetUp() override {}  // no blank workbook: each test opens its own
  void open(Workbook wb) { s.add_document(DocState(std::move(wb), std::nullopt, "Book1")); }
  Json eval(std::string_view formula) { return run("formulas.evaluate", obj({{"formula", Json(formula)}})); }
};

TEST(FormulasRows, AvailabilityAndRecording) {
  const CommandSpec* functions = find_command("formulas.functions");
  const CommandSpec* evaluate = find_command("formulas.evaluate");
  ASSERT_TRUE(functions && evaluate);
  // Both commands only read, so they leave neither a journal entry nor an undo step.
  for (const CommandSpec* row : {functions, evaluate}) {
    EXPECT_FALSE(row->journaled()) << row->id;
    EXPECT_FALSE(row->undoable()) << row->id;
  }
  Session empty;
  // An empty optional means available: the catalogue can be listed before a workbook is open,
  // while evaluating cannot.
  EXPECT_FALSE(functions->enabled(empty).has_value());
  EXPECT_EQ(evaluate->enabled(empty), std::optional<std::string>("no workbook open"));
  EXPECT_EQ(functions->label, "List Functions");
  EXPECT_EQ(evaluate->params, R"x({formula: "=SUM(A1:A3)", cell?} → value without changing the sheet)x");
}

TEST(FunctionCatalogue, RegistryRowsThenMissingEvaluatorRowsSortedByName) {
  const JsonArray list = cmd::formulas::function_list();
  const std::vector<std::string> names = names_of(Json(list));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  std::vector<std::string> unique = names;
  // std::unique drops only neighbouring duplicates, so this finds every repeat only because the
  // names are sorted, as checked above.
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  EXPECT_EQ(unique.size(), names.size()) << "a name listed twice";
  // The evaluator's own functions may add names to the registry's rows, so the registry size is a
  // lower bound.
  EXPECT_GE(names.size(), registry::all().rows.size());
  for (const char* name : {"IF", "LET", "LAMBDA", "INDEX", "ISOMITTED", "SUM", "F.DIST"}) EXPECT_TRUE(has(names, name)) << name;
  // "." sorts before letters; a prefix before its extensions.
  auto at = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(at("F.DIST"), at("FACT"));
  EXPECT_LT(at("SUM"), at("SUMIF"));
  // Every entry has the four texts, keys in byte order.
  for (const Json& e : list) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. `category` has to open the text because it sorts before the other three keys.
    const std::string text = e.dump();
    ASSERT_EQ(text.rfind("{\"category\":\"", 0), 0u) << text;
    for (const char* key : {"description", "name", "signature"}) EXPECT_TRUE(e.get(key) && e.get(key)->is_string()) << text;
  }
}

TEST(FunctionCatalogue, EvaluatorRowsCarryTheirOwnTexts) {
  const JsonArray list = cmd::formulas::function_list();
  // If the registry itself holds ISOMITTED, its row takes the place of the evaluator's and the
  // text may differ, so the comparison is skipped.
  const FnSpec* registered = registry::lookup("ISOMITTED");
  for (const Json& e : list) {
    if (*e.get("name")->as_string() != "ISOMITTED" || registered) continue;
    EXPECT_EQ(e.dump(), R"({"category":"Information","description":"TRUE when a LAMBDA argument was left out.",)"
                        R"x("name":"ISOMITTED","signature":"ISOMITTED(argument)"})x");
  }
}

TEST_F(FormulasCmd, ListingWithoutADocument) {
  // No document has been opened, and without filters the command returns the same list as
  // function_list.
  const Json all = run("formulas.functions", Json::object());
  EXPECT_EQ(all.dump(), Json(cmd::formulas::function_list()).dump());

  // A category ignores letter case but must match as a whole: "mathtrig" works, while "Math" and
  // an empty text match nothing. A search matches part of a text, so "SUM" also finds DSUM. Given
  // both, an entry must pass both, which leaves out SUM itself when the category is Database.
  struct Case {
    Json params;
    std::vector<std::string> present, absent;
    bool empty = false;
  } cases[] = {
      {obj({{"category", "mathtrig"}}), {"SUM", "SUBTOTAL", "AGGREGATE"}, {"IF", "VLOOKUP"}},
      {obj({{"category", "MATHTRIG"}}), {"SUM"}, {"IF"}},
      {obj({{"category", "logical"}}), {"IF", "LET", "LAMBDA"}, {"SUM"}},
      {obj({{"category", "Math"}}), {}, {}, true},
      {obj({{"category", ""}}), {}, {}, true},
      {obj({{"search", "zzqqxx"}}), {}, {}, true},
      {obj({{"search", "SUM"}}), {"SUM", "SUMIF", "DSUM", "SUMPRODUCT"}, {"IF"}},
      {obj({{"search", "sum"}, {"category", "Database"}}), {"DSUM"}, {"SUM", "SUMIF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    const std::vector<std::string> names = names_of(run("formulas.functions", c.params));
    EXPECT_EQ(names.empty(), c.empty);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const auto& n : c.present) EXPECT_TRUE(has(names, n)) << n;
    for (const auto& n : c.absent) EXPECT_FALSE(has(names, n)) << n;
  }
  // Parameters of another type count as absent; an empty search keeps everything.
  for (const Json& p : {obj({{"category", 5}}), obj({{"search", ""}}), obj({{"search", Json()}}), Json::array()}) {
    // Sizes are compared because each of these calls must return the full, unfiltered list, even
    // when the parameters are an array and not an object.
    SCOPED_TRACE(p.dump());
    EXPECT_EQ(run("formulas.functions", p).as_array()->size(), all.as_array()->size());
  }
}

TEST_F(FormulasCmd, SearchMatchesNameOrDescription) {
  const Json found = run("formulas.functions", obj({{"search", "Sum"}}));
  ASSERT_TRUE(found.is_array());
  for (const Json& e : *found.as_array()) {
    // The line break keeps the end of the name and the start of the description from joining into
    // a false match.
    std::string text = *e.get("name")->as_string() + "\n" + *e.get("description")->as_string();
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // can hold for bytes outside ASCII.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(text.find("sum"), std::string::npos) << text;
  }
}

TEST_F(FormulasCmd, EvaluateNeedsADocumentAndAFormula) {
  EXPECT_EQ(fail("formulas.evaluate", obj({{"formula", "=1"}})),
            "command `formulas.evaluate` is not available right now: no workbook open");
  s.new_workbook();
  EXPECT_EQ(fail("formulas.evaluate", Json::object()), "invalid parameters for `formulas.evaluate`: missing `formula`");
  // A formula of the wrong type is reported just like a missing one.
  EXPECT_EQ(fail("formulas.evaluate", obj({{"formula", 1}})), "invalid parameters for `formulas.evaluate`: missing `formula`");
  // Text that does not parse is refused as a cell entry refuses it, not answered with #NAME?.
  EXPECT_EQ(fail("formulas.evaluate", obj({{"formula", "=SUM("}})),
            "There's a problem with this formula: unexpected end of formula");
  EXPECT_EQ(fail("formulas.evaluate", obj({{"formula", "=1"}, {"cell", "nope"}})),
            "invalid parameters for `cell`: invalid cell reference `nope` for `cell`");
}

TEST_F(FormulasCmd, EvaluateGivesTheValueInJsonForm) {
  s.new_workbook();
  // The leading equals sign is optional. Numbers are written with a decimal point, errors become
  // an object with an `error` key, and array results become a list of rows: {1;2}*10 gives two
  // rows of one value each.
  struct Case {
    const char* formula;
    const char* json;
  } cases[] = {
      {"=1+1", "2.0"},
      {"1+1", "2.0"},
      {"=1/0", R"({"error":"#DIV/0!"})"},
      {"=\"a\"&\"b\"", R"("ab")"},
      {"=1<2", "true"},
      {"=A1", "null"},  // the empty cell itself, not a cell's display of it
      {"=SEQUENCE(2,2)", "[[1.0,2.0],[3.0,4.0]]"},
      {"={1;2}*10", "[[10.0],[20.0]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(eval(c.formula).dump(), c.json);
  }
}

TEST_F(FormulasCmd, EvaluateStandsInTheGivenCellAndChangesNothing) {
  Workbook wb;
  // The reference points into the workbook, so the cells are filled before the workbook is moved
  // into the session.
  Sheet& sh = *wb.sheet_mut(0);
  sh.set_value(0, 0, Value::number(1));
  sh.set_value(1, 0, Value::number(2));
  sh.set_value(2, 0, Value::number(3));
  open(std::move(wb));
  // 1 + 2 + 3 is 6, doubled to 12.
  EXPECT_EQ(eval("=SUM(A1:A3)*2").dump(), "12.0");
  // Without `cell` the formula stands in A1 here, so row and column are both 1.
  EXPECT_EQ(eval("=ROW()&\",\"&COLUMN()").dump(), R"("1,1")");
  // C7 is row 7, column 3: 7 * 100 + 3 = 703.
  EXPECT_EQ(run("formulas.evaluate", obj({{"formula", "=ROW()*100+COLUMN()"}, {"cell", "C7"}})).dump(), "703.0");
  // The cell may carry a sheet name as long as it is the sheet being worked on; the next call
  // names another and is refused.
  EXPECT_EQ(run("formulas.evaluate", obj({{"formula", "=ROW()"}, {"cell", "Sheet1!B4"}})).dump(), "4.0");
  EXPECT_EQ(fail("formulas.evaluate", obj({{"formula", "=1"}, {"cell", "Other!B4"}})),
            "invalid parameters for `cell`: `Other!B4` for `cell` names a sheet other than the one this command works on");
  // A relative reference is read from where the formula stands.
  EXPECT_EQ(run("formulas.evaluate", obj({{"formula", "=A2"}, {"cell", "B9"}})).dump(), "2.0");

  const DocState& doc = s.documents.back();
  // Holding the address lets the check after the evaluation catch a replaced workbook, even one
  // with equal contents.
  const auto* before = doc.wb.get();
  const std::size_t journal = s.journal.size();
  eval("=A1+1");
  EXPECT_EQ(s.documents.back().wb.get(), before);
  EXPECT_TRUE(s.documents.back().undo.empty());
  EXPECT_EQ(s.journal.size(), journal);
  // Row 3, column 0 is A4, just below the data. It must still not exist, since evaluating stores
  // no result there.
  EXPECT_EQ(s.documents.back().wb->sheet(0).cell(3, 0), nullptr);
}

}  // namespace
}  // namespace quorvane
