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
#include "engine/bus/command.h"
#include "engine/bus/session.h"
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

// The parameter row named `key`.
const Param* row_named(const CommandSpec& spec, std::string_view key) {
  for (const Param& p : spec.args)
    if (p.name == key) return &p;
  return nullptr;
}

// The required parameters given good values, and with `groups` the first key of each group the
// row requires one of; a Whole given 0 is the first document or index.
JsonObject required_filled(const CommandSpec& spec, bool groups = true) {
  JsonObject o;
  for (const Param& p : spec.args)
    if (p.required) o.set(std::string(p.name), good_value(p));
  if (!groups) return o;
  for (const OneOf& group : spec.required)
    if (const Param* p = group.keys[0].empty() ? nullptr : row_named(spec, group.keys[0]))
      if (!o.find(p->name)) o.set(std::string(p->name), good_value(*p));
  return o;
}

// The parameters handed over as given, for values that take several shapes with meanings of
// their own (engine/cmd/README.md lists them with their reasons); every other parameter is read
// by its kind. A key here names the parameter in every row that has it.
struct Untyped {
  std::string_view id;
  std::string_view key;
};
constexpr Untyped untyped[] = {
    {"cell.set", "value"},                  // any JSON, typed in as a user would type it
    {"range.setValues", "values"},          // rows of any JSON; anything but an array is "missing"
    {"home.align*", "on"},                  // counts by its presence alone, whatever its value
    {"home.justify", "on"},
    {"home.conditionalFormat", "rule"},     // read by the rule reader, which has refusals of its own
    {"data.filterBy", "values"},            // filter values, kept as typed
    {"data.filterBy", "value"},
    {"data.filterBy", "value2"},
    {"insert.pivotChart", "pivot"},         // a pivot table by name, cell or id
    {"pivot.*", "pivot"},
    {"pivot.filter", "selected"},           // one item's label or a list of them
    {"data.solver", "value"},               // numbers or number texts, refused in the Solver's words
    {"data.solver", "rhs"},
    {"data.goalSeek", "to"},
    {"data.scenarioAdd", "values"},         // scenario values
    {"data.forecastSheet", "end"},          // a number, a numeric text or "auto"
    {"data.forecastSheet", "periods"},
    {"data.forecastSheet", "confidence"},
    {"data.forecastSheet", "seasonality"},
    {"pageLayout.pageSetup", "header"},     // a margin or the printed text
    {"pageLayout.pageSetup", "footer"},
    {"draw.stroke", "points"},              // stroke points
    {"automate.newScript", "commands"},     // script steps
};

// An id ending in "*" stands for every id it begins.
bool id_matches(std::string_view pattern, std::string_view id) {
  if (pattern.ends_with('*')) return id.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == id;
}

bool untyped_allowed(std::string_view id, std::string_view key) {
  for (const Untyped& u : untyped)
    if (u.key == key && id_matches(u.id, id)) return true;
  return false;
}

// Every family's rows are typed: each has a handler, and each of its parameters is read by its
// kind, unless it is one of the values listed above. A new row that takes a value as raw JSON
// fails here until it says why.
TEST(CommandContract, EveryRowOfEveryFamilyIsTyped) {
  std::set<std::string> seen;
  for (const CommandFamily& f : command_families()) {
    if (!f.specs) continue;
    SCOPED_TRACE(f.name);
    for (const CommandSpec& spec : f.specs()) {
      EXPECT_NE(spec.call, nullptr) << spec.id << " has no handler";
      std::vector<const Param*> params;
      for (const Param& p : spec.args) params.push_back(&p);
      for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& p = *params[i];
        for (const Param& m : p.members) params.push_back(&m);
        if (p.kind != ParamKind::Json && p.kind != ParamKind::Object && p.kind != ParamKind::Array) continue;
        EXPECT_TRUE(untyped_allowed(spec.id, p.name)) << spec.id << " takes `" << p.name << "` as raw JSON";
        seen.insert(std::string(spec.id) + " " + std::string(p.name));
      }
    }
  }
  // Each listed value still stands in its row: a list that outlives its reasons fails too.
  for (const Untyped& u : untyped)
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const std::string& s) {
      const std::size_t at = s.find(' ');
      return s.substr(at + 1) == u.key && id_matches(u.id, s.substr(0, at));
    })) << u.id << " " << u.key << " is typed now";
}

// A group of keys a row requires one of names parameters the row has; a group none of whose keys
// the row reads could never be met.
TEST(CommandContract, RequiredKeysAreParametersOfTheirRows) {
  std::size_t groups = 0;
  for (const CommandSpec& spec : command_specs())
    for (const OneOf& group : spec.required) {
      if (group.keys[0].empty()) continue;
      ++groups;
      for (std::string_view key : group.keys)
        if (!key.empty()) EXPECT_NE(row_named(spec, key), nullptr) << spec.id << " requires `" << key << "`, which it does not read";
    }
  EXPECT_GT(groups, 0u);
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

// A word is read as the enumerator its row's table binds it to (`p.choice<E>`), so a handler
// switches on enumerators and a misspelt one does not compile. A word compared with a text
// instead compiles whatever its spelling and falls through silently when the spelling is wrong.
// The scan finds a word (`.word(...)`, `.spelling(...)`) compared with a string literal, directly
// or through a name it was given to, up to the end of the function.
std::vector<std::string> word_comparisons(const std::vector<std::string>& lines) {
  static const std::regex read(R"(\.(word|spelling)\s*\()");
  static const std::regex direct(R"(\.(word|spelling)\s*\([^()]*\)(\s*\.\s*value_or\s*\([^()]*\))?\s*[!=]=\s*")");
  static const std::regex reversed(R"("\s*[!=]=\s*\*?\s*\w+\s*\.\s*(word|spelling)\s*\()");
  static const std::regex bound(R"((\w+)\s*(=|\(|\{)\s*\*?\s*(std::string(_view)?\s*\(\s*\*?\s*)?\w+\s*\.\s*(word|spelling)\s*\()");
  std::vector<std::string> out;
  std::vector<std::string> names;  // the names given a word in the current function
  for (const std::string& full : lines) {
    const std::string line = full.substr(0, full.find("//"));
    if (!line.empty() && line[0] == '}') names.clear();
    bool hit = std::regex_search(line, direct) || std::regex_search(line, reversed);
    for (const std::string& name : names) {
      const std::regex compared("(\\b" + name + R"(\b\s*[!=]=\s*"))" + "|(" + R"("\s*[!=]=\s*\*?\s*)" + name + "\\b)" +
                                "|(\\b" + name + R"(\s*(->|\.)\s*(starts_with|ends_with|compare)\s*\())");
      hit = hit || std::regex_search(line, compared);
    }
    if (hit) out.push_back(full);
    std::smatch m;
    if (std::regex_search(line, m, bound) && std::regex_search(line, read)) names.push_back(m[1]);
  }
  return out;
}

// The words the families still read as texts, each handed on whole to a service that names things
// by them: no family compares them.
constexpr std::string_view words_read_as_text[] = {
    "src/engine/cmd/file/open.cpp",    // a sample workbook by its name
    "src/engine/cmd/data/filter.cpp",  // a custom condition keeps its operator as written
};

TEST(CommandContract, HandlersSwitchOnWordsAndNeverCompareThemWithTexts) {
  // The scan still sees what it looks for.
  const std::vector<std::string> faults = {
      R"(  o.all_sheets = p.word("sheets") == "all";)",
      R"(  if ("desc" != key.word("order")) flip();)",
      R"(  const bool rows = p.word("by").value_or("rows") == "rows";)",
      R"(  const std::string kind(*p.word("kind"));)",
      R"(  if (kind == "lastCell") return last(s);)",
      R"(  const auto mode = p.spelling("mode");)",
      R"(  if (mode->starts_with("auto")) return guess(s);)",
  };
  EXPECT_EQ(word_comparisons(faults).size(), 5u);
  const std::vector<std::string> fine = {
      R"(  const auto mode = p.choice<Mode>("mode");)",
      R"(  if (mode == Mode::Auto) return guess(s);)",
      R"(  const std::string name(*p.text("name"));)",
      R"(  if (name == "auto") return guess(s);)",
  };
  EXPECT_TRUE(word_comparisons(fine).empty());

  const fs::path root(QV_SOURCE_DIR);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src/engine/cmd")) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    ++files;
    const std::string rel = fs::relative(path, root).generic_string();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const std::string& line : word_comparisons(lines))
      ADD_FAILURE() << rel << ": " << line << " (read the word with p.choice<E> and switch on it)";
    // A word read as a text is handed on whole, from the files listed above only.
    static const std::regex as_text(R"(\w\s*\.\s*word\s*\()");
    const bool listed = std::find(std::begin(words_read_as_text), std::end(words_read_as_text), rel) != std::end(words_read_as_text);
    for (const std::string& line : lines)
      if (!listed && std::regex_search(line.substr(0, line.find("//")), as_text))
        ADD_FAILURE() << rel << ": " << line << " (bind the word to an enumeration)";
  }
  EXPECT_GT(files, 100u);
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
        // Without the keys a row requires one of: a value good for its kind may still name nothing
        // ("x" for a reference), which the command refuses in words of its own; without them the
        // call is refused for the row.
        Session s = fresh();
        JsonObject params = required_filled(*spec, false);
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
    {"file.new", "sample", "unknown sample `{}` (budget, sales, grades)"},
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
      if (p.unknown != Unknown::Refused) {
        // The word reads as the row's default, or as nothing to do: whatever the command answers,
        // it is not a refusal of the word.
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
