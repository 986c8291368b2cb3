// The contract every typed command row keeps, walked over the whole registry: parameters read by
// their rows, faults named after the running command or the subject it shares, enumerations that
// refuse unknown words in their commands' own texts or else in one wording, and needs refused on
// protected sheets without touching the workbook, by the rows and never by the handlers.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/cmd/spelling/spelling.h"
#include "engine/command.h"
#include "engine/session.h"
#include "engine/typed/params.h"
#include "json/json.h"
#include "model/workbook_json.h"

namespace quorvane {
namespace QV_UNITY_ID {

// Every typed row of the registry, with its family.
std::vector<const CommandSpec*> typed_rows() {
  std::vector<const CommandSpec*> out;
  for (const CommandSpec& spec : command_specs())
    if (spec.call) out.push_back(&spec);
  return out;
}

// Commands run with made-up values write files ("x" as a path gives x.csv): each test runs in a
// folder of its own so that nothing lands in the source tree.
class InScratchFolder {
 public:
  InScratchFolder() : old_(std::filesystem::current_path()) {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("qv_contract_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~InScratchFolder() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

// A session with one blank workbook of two sheets.
Session plain_session() {
  Session s;
  s.prefs.new_sheets = 2;
  s.new_workbook();
  return s;
}

// A session whose workbook gives every command something to work on, so that `{}` reaches each
// command's own work rather than a refusal for want of data: three sheets, the last hidden;
// names in A1:A3 with a first name typed beside the first and computed beside the last (a flash
// fill pattern), the active cell B3 holding a formula and a threaded comment; numbers beside them
// in C1:C3 (chart data); a copy of A1:A2 on the clipboard; a step to undo and one to redo.
Session fresh() {
  Session s;
  s.prefs.new_sheets = 3;
  s.new_workbook();
  auto step = [&](std::string_view id, std::string_view params) {
    auto r = s.execute(id, *parse_json(params));
    EXPECT_TRUE(r) << id << ": " << r.error().text();
  };
  step("range.setValues", R"x({"range":"A1","values":[["John Smith","John",1],["Jane Doe",null,2],["Bob Stone","=LEFT(A3,3)",3]]})x");
  step("review.newComment", R"({"cell":"B3","text":"note"})");
  step("sheet.hide", R"({"sheet":2})");
  step("edit.copy", R"({"range":"A1:A2"})");
  step("cell.set", R"({"cell":"D1","input":"1"})");
  step("cell.set", R"({"cell":"D2","input":"2"})");
  step("edit.undo", "{}");
  step("selection.set", R"({"range":"B3"})");
  return s;
}

// Commands that the workbook of fresh() meets with a plain refusal of its own, whatever the
// parameters: the refusal is the one named here, word for word.
struct BlankRefusal {
  std::string_view id;
  std::string_view message;
};
constexpr BlankRefusal blank_refusals[] = {
    {"data.scenarioSummary", "There are no scenarios on this sheet."},
    {"insert.slicer", "Select a cell inside a table first, or pass `table`."},
    {"table.insertSlicer", "Select a cell inside a table first, or pass `table`."},
    {"data.fromTableRange", "The file is empty."},
    {"data.forecastSheet", "The timeline must hold numbers or dates (A2 isn't one)."},
};

// The subjects that refusals share across rows: what the shared readers read (`sheet`, `range`,
// `cell`, whole `rows` and `cols`) and the objects the lookups find.
const std::set<std::string, std::less<>> shared_subjects = {"sheet", "range", "cell",   "rows",  "cols",  "chart",
                                                            "shape", "slicer", "table", "pivot", "format"};

// Success, or the command's own invalid-parameters error (for the row's subject or a shared one), or an availability refusal that comes
// before any parameter is read, or the command's refusal of a blank workbook. A machine without a
// system word list refuses the spelling check in plain words whatever the parameters.
void expect_kept(const Result<Json, EngineError>& r, std::string_view id) {
  if (r) return;
  const EngineError& e = r.error();
  if (e.kind == EngineError::Kind::Unavailable) return;
  if (e == cmd::spelling::no_dictionary()) return;
  for (const BlankRefusal& b : blank_refusals)
    if (b.id == id && e.kind == EngineError::Kind::Message) {
      EXPECT_EQ(e.text(), b.message);
      return;
    }
  EXPECT_EQ(e.kind, EngineError::Kind::InvalidParams) << e.text();
  EXPECT_TRUE(e.first == find_command(id)->subject() || shared_subjects.contains(e.first)) << e.text();
}

// A value of another JSON kind than the parameter reads.
Json wrong_kind(ParamKind k) {
  switch (k) {
    case ParamKind::Flag: return Json("yes");
    case ParamKind::Sheet: return Json(true);
    case ParamKind::Whole:
    case ParamKind::Integer:
    case ParamKind::Number: return Json("5");
    case ParamKind::Colour: return Json(true);
    default: return Json(5);
  }
}

// A value the parameter accepts, so that a required parameter does not hide another fault.
Json good_value(const Param& p) {
  switch (p.kind) {
    case ParamKind::Flag: return Json(true);
    case ParamKind::Whole: return Json(static_cast<std::uint64_t>(std::isfinite(p.min) && p.min > 0 ? p.min : 0.0));
    case ParamKind::Integer: return Json(0);
    case ParamKind::Number: return Json(std::isfinite(p.min) ? p.min : 0.0);
    case ParamKind::Word: return Json(p.words.front());
    case ParamKind::Colour: return Json("#000000");
    case ParamKind::Cell:
    case ParamKind::Range:
    case ParamKind::SheetRange:
    case ParamKind::Targets: return Json("A1");
    case ParamKind::Rows: return Json("1:1");
    case ParamKind::Cols: return Json("A:A");
    case ParamKind::Sheet: return Json(0);
    case ParamKind::Style:
    case ParamKind::Object: return Json::object();
    case ParamKind::Array:
    case ParamKind::Texts:
    case ParamKind::Numbers: return Json::array();
    default: return Json("x");
  }
}

// The required parameters given good values; a Whole given 0 is the first document or index.
JsonObject required_filled(const CommandSpec& spec) {
  JsonObject o;
  for (const Param& p : spec.args)
    if (p.required) o.set(std::string(p.name), good_value(p));
  return o;
}

// Every family's rows are typed: a new row reads its parameters through the bus, not by hand.
TEST(CommandContract, EveryRowOfEveryFamilyIsTyped) {
  std::size_t rows = 0;
  for (const CommandFamily& f : command_families()) {
    if (!f.specs) continue;
    SCOPED_TRACE(f.name);
    for (const CommandSpec& spec : f.specs()) {
      EXPECT_NE(spec.call, nullptr) << spec.id << " has no handler";
      ++rows;
    }
  }
  EXPECT_EQ(rows, command_specs().size());
}

// Handlers get their parameters from their rows alone: Params hands out no JSON of the call, and
// no source of the families asks for one. Nothing is allowed to: the journal and script playback
// replay a call through Session::execute, which reads it through the row again.
template <class P>
concept HandsOutTheCall = requires(const P& p) { p.raw(); };
static_assert(!HandsOutTheCall<Params>, "a handler reads its parameters through its row");

namespace fs = std::filesystem;

struct Hit {
  std::string where;
  std::string line;
};

// The lines of the command families' sources, comments left out, that match `pattern`, outside
// the files named in `allowed`.
std::vector<Hit> family_lines(const std::regex& pattern, std::span<const std::string_view> allowed) {
  const fs::path root(QV_SOURCE_DIR);
  std::vector<Hit> out;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src/engine/cmd")) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    const std::string rel = fs::relative(path, root).generic_string();
    if (std::find(allowed.begin(), allowed.end(), rel) != allowed.end()) continue;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string code = line.substr(0, line.find("//"));
      if (std::regex_search(code, pattern)) out.push_back({rel + ":" + std::to_string(number), line});
    }
  }
  return out;
}

TEST(CommandContract, HandlersNeverReadTheCallsJson) {
  for (const Hit& h : family_lines(std::regex(R"(\braw\(\))"), {}))
    ADD_FAILURE() << h.where << ": " << h.line << " (read the parameter through the row)";
}

// Protection is declared in the rows (needs, or a rule finding them from the parameters) and
// checked by the bus before a handler runs; the edit wrapper checks the cells an edit changes.
// A handler that looks at protection itself refuses in its own order and words, so none does.
// Only the commands that change protection read it, and the sheet description reports it.
constexpr std::string_view reads_protection[] = {
    "src/engine/cmd/review/protection.cpp",  // protect and unprotect: the records are their subject
    "src/engine/cmd/inspect.cpp",            // sheet.info tells whether the sheet is protected
};

TEST(CommandContract, HandlersLeaveProtectionToTheirRows) {
  // A sheet's protection record, the workbook's structure lock, and the checks of the services.
  const std::regex checks(R"((sheet|sh|wb|book|current|\))\s*(\.|->)\s*protection\b|protected_structure|)"
                          R"(check_protection|locked_cell_error|check_needs|refusal::protected_(sheet|workbook))");
  for (const Hit& h : family_lines(checks, reads_protection))
    ADD_FAILURE() << h.where << ": " << h.line << " (declare the need in the row)";
  // The scan still sees what it looks for.
  EXPECT_FALSE(family_lines(checks, {}).empty());
}

TEST(CommandContract, EmptyParametersSucceedOrFailAsTheCommandsOwnFault) {
  InScratchFolder scratch;
  for (const CommandSpec* spec : typed_rows()) {
    SCOPED_TRACE(spec->id);
    Session s = fresh();
    auto r = s.execute(spec->id, Json::object());
    expect_kept(r, spec->id);
  }
}

TEST(CommandContract, EveryParameterOfTheWrongKindReadsAsMissingOrIsRefusedByTheCommand) {
  InScratchFolder scratch;
  for (const CommandSpec* spec : typed_rows()) {
    for (const Param& p : spec->args) {
      if (p.kind == ParamKind::Json) continue;  // no kind is wrong for it
      // The three keys of the targets each get their own wrong value.
      std::vector<std::pair<std::string_view, ParamKind>> keys{{p.name, p.kind}};
      if (p.kind == ParamKind::Targets) keys = {{"range", ParamKind::Targets}, {"cell", ParamKind::Targets}, {"sheet", ParamKind::Sheet}};
      for (const auto& [key, kind] : keys) {
        SCOPED_TRACE(std::string(spec->id) + " " + std::string(key));
        Session s = fresh();
        JsonObject params = required_filled(*spec);
        params.set(std::string(key), wrong_kind(kind));
        expect_kept(s.execute(spec->id, Json(std::move(params))), spec->id);
      }
    }
  }
}

// The word every word row is tried with, and how the commands that quote it lower-cased, trimmed
// or squeezed (lower-cased, without blanks, "_" and "-") show it.
constexpr std::string_view odd_word = " noSuch_Word ";
constexpr std::string_view lowered = " nosuch_word ";
constexpr std::string_view trimmed = "noSuch_Word";
constexpr std::string_view trimmed_lowered = "nosuch_word";
constexpr std::string_view squeezed = "nosuchword";

// The word rows whose commands refuse an unknown word in a text of their own, which callers
// compare: the text, "{}" standing for the word as the command shows it. Every other word row
// refuses in the one wording.
struct OwnRefusal {
  std::string_view id;
  std::string_view key;
  std::string_view text;
  std::string_view shown = odd_word;
};
constexpr OwnRefusal own_refusals[] = {
    {"file.new", "sample", "unknown sample `{}`"},
    {"edit.goToSpecial", "kind", "unknown kind `{}`"},
    {"edit.pasteSpecial", "what", "unknown `what`: {}"},
    {"home.insertCopiedCells", "shift", "unknown `shift`: {} (down or right)"},
    {"insert.picture", "placement", "placement must be cell or overCells"},
    {"object.setAnchorMode", "kind", "kind must be chart, image or shape"},
    {"object.setAnchorMode", "mode", "mode must be moveAndSize, moveOnly or absolute"},
    {"review.allowEditRanges", "action", "unknown action `{}`"},
    {"pageLayout.headerFooter", "part", "`part` must be header or footer, not `{}`"},
    {"pageLayout.headerFooter", "section", "`section` must be left, center or right, not `{}`"},
    {"pageLayout.headerFooter", "page", "`page` must be odd, even or first, not `{}`"},
    {"pageLayout.pageSetup", "orientation", "orientation must be portrait or landscape, not `{}`"},
    {"pageLayout.pageSetup", "paper", "unknown paper size `{}`"},
    {"file.exportPdf", "sheets", "`sheets` must be active or all, not `{}`"},
    {"file.print", "sheets", "`sheets` must be active or all, not `{}`"},
    {"file.printPreview", "sheets", "`sheets` must be active or all, not `{}`"},
    {"chart.addElement", "element", "unknown element `{}`"},
    {"chart.addElement", "type", "unknown trendline type `{}`"},
    {"data.solver", "goal", "unknown goal `{}` (max, min or value)", lowered},
    {"data.solver", "method", "unknown method `{}` (grg or simplex)", squeezed},
    {"data.consolidate", "function", "unknown function `{}`"},
    {"data.forecastSheet", "fillMissing", "`fillMissing` is interpolate or zeros, not `{}`", trimmed_lowered},
    {"data.forecastSheet", "aggregate", "unknown `aggregate`: `{}`", trimmed_lowered},
    {"data.forecastSheet", "chart", "`chart` is line or column, not `{}`", trimmed_lowered},
    {"data.analysisToolPak", "tool", "unknown tool `{}`", trimmed},
    {"pivot.addField", "area", "unknown area `{}` (rows|columns|values|filters)", lowered},
    {"pivot.addField", "func", "unknown function `{}`"},
    {"pivot.removeField", "area", "unknown area `{}` (rows|columns|values|filters)", lowered},
    {"pivot.moveField", "from", "unknown area `{}` (rows|columns|values|filters)", lowered},
    {"pivot.moveField", "to", "unknown area `{}` (rows|columns|values|filters)", lowered},
    {"pivot.valueSettings", "func", "unknown function `{}`"},
    {"pivot.valueSettings", "showAs", "unknown showAs `{}`"},
    {"pivot.sort", "order", "unknown order `{}` (asc|desc|none)", lowered},
    {"pivot.group", "by", "unknown grouping `{}` (years|quarters|months|days|none)"},
    {"pivot.grandTotals", "mode", "unknown mode `{}` (off|on|rows|columns)", lowered},
    {"pivot.subtotals", "mode", "unknown subtotals `{}` (top|bottom|none)", lowered},
    // The layout commands run one handler, which refuses each of its words in one text.
    {"pivot.layout", "layout", "unknown layout `{}` (compact|outline|tabular)", lowered},
    {"pivot.layout", "subtotals", "unknown subtotals `{}` (top|bottom|none)", lowered},
    {"pivot.reportLayout", "layout", "unknown layout `{}` (compact|outline|tabular)", lowered},
    {"pivot.reportLayout", "subtotals", "unknown subtotals `{}` (top|bottom|none)", lowered},
    {"pivot.style", "layout", "unknown layout `{}` (compact|outline|tabular)", lowered},
    {"pivot.style", "subtotals", "unknown subtotals `{}` (top|bottom|none)", lowered},
    {"pivot.grandTotals", "layout", "unknown layout `{}` (compact|outline|tabular)", lowered},
    {"pivot.grandTotals", "subtotals", "unknown subtotals `{}` (top|bottom|none)", lowered},
    {"pivot.subtotals", "layout", "unknown layout `{}` (compact|outline|tabular)", lowered},
};

// The refusal of `odd_word` that a word row owes: its command's own text, or the one wording,
// which lists the words the row accepts. Marks the own text as met.
std::string word_refusal(const CommandSpec& spec, const Param& p, std::set<const OwnRefusal*>& met) {
  for (const OwnRefusal& own : own_refusals) {
    if (own.id != spec.id || own.key != p.name) continue;
    met.insert(&own);
    std::string text(own.text);
    if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, own.shown);
    return text;
  }
  std::string words;
  for (std::string_view w : p.words) words += (words.empty() ? "" : ", ") + std::string(w);
  return "unknown value `" + std::string(odd_word) + "` for `" + std::string(p.name) + "` (one of: " + words + ")";
}

TEST(CommandContract, UnknownKeysAndUnknownWordsAreRefused) {
  InScratchFolder scratch;
  std::set<const OwnRefusal*> met;
  for (const CommandSpec* spec : typed_rows()) {
    SCOPED_TRACE(spec->id);
    Session s = fresh();
    auto r = s.execute(spec->id, Json(JsonObject{{"noSuchParameter", 1}}));
    ASSERT_FALSE(r);
    const std::string subject(spec->subject());
    EXPECT_EQ(r.error().text(), "invalid parameters for `" + subject + "`: unknown parameter `noSuchParameter`");
    for (const Param& p : spec->args) {
      if (p.kind != ParamKind::Word) continue;
      SCOPED_TRACE(p.name);
      JsonObject params = required_filled(*spec);
      params.set(std::string(p.name), Json(odd_word));
      auto answer = s.execute(spec->id, Json(std::move(params)));
      if (p.unknown == Unknown::Default) {
        // The word reads as the row's default: whatever the command answers, it is not a refusal
        // of the word.
        if (!answer) EXPECT_EQ(answer.error().text().find(trimmed), std::string::npos) << answer.error().text();
        continue;
      }
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().text(), "invalid parameters for `" + subject + "`: " + word_refusal(*spec, p, met));
    }
  }
  // Each own text belongs to a word row that refuses.
  for (const OwnRefusal& own : own_refusals)
    EXPECT_TRUE(met.contains(&own)) << own.id << " " << own.key << " is no word row that refuses";
}

// A range on any sheet names a sheet that exists and reads as a range, or the command is refused
// before it changes anything, in the data tools' words.
TEST(CommandContract, RangesOnAnySheetAreCheckedBeforeTheCommandRuns) {
  InScratchFolder scratch;
  std::size_t checked = 0;
  for (const CommandSpec* spec : typed_rows()) {
    for (const Param& p : spec->args) {
      if (p.kind != ParamKind::SheetRange) continue;
      SCOPED_TRACE(std::string(spec->id) + " " + std::string(p.name));
      const std::string bad = "invalid parameters for `" + std::string(spec->id) + "`: ";
      for (const auto& [text, message] : {std::pair<std::string_view, std::string_view>{"Nowhere!A1:B2", "no sheet named `Nowhere`"},
                                          {"Sheet2!A1:", "not a range: `Sheet2!A1:`"}}) {
        Session s = fresh();
        const std::string before = write_workbook_json(*s.documents[s.active].wb);
        JsonObject params = required_filled(*spec);
        params.set(std::string(p.name), Json(text));
        auto r = s.execute(spec->id, Json(std::move(params)));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), bad + std::string(message));
        EXPECT_EQ(write_workbook_json(*s.documents[s.active].wb), before);
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0u);
}

TEST(CommandContract, CommandsWithNeedsAreRefusedOnProtectedSheetsAndLeaveTheWorkbookAsItWas) {
  InScratchFolder scratch;
  std::size_t checked = 0;
  for (const CommandSpec* spec : typed_rows()) {
    if (spec->needs.empty()) continue;
    SCOPED_TRACE(spec->id);
    Session s = plain_session();
    DocState& d = s.documents[s.active];
    auto locked = std::make_shared<Workbook>(*d.wb);
    for (auto& sheet : locked->sheets) {
      auto copy = std::make_shared<Sheet>(*sheet);
      copy->protection = SheetProtection{};
      sheet = std::move(copy);
    }
    locked->protected_structure = true;
    d.wb = locked;
    d.calc->rebuild(*d.wb);
    const std::string before = write_workbook_json(*d.wb);
    auto r = s.execute(spec->id, Json(required_filled(*spec)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, EngineError::Kind::Message) << r.error().text();
    EXPECT_EQ(d.wb, locked);
    EXPECT_EQ(write_workbook_json(*d.wb), before);
    EXPECT_TRUE(d.undo.empty());
    EXPECT_TRUE(s.journal.empty());
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
