// Typed parameter rows: how the bus reads each kind, what it refuses and how, and the needs check.
#include "engine/typed/params.h"

#include <gtest/gtest.h>

#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "engine/typed/describe.h"

namespace quorvane {
namespace QV_UNITY_ID {

// Checks the path from a command's JSON parameters to the typed values its handler reads, using a
// small registry of commands made for the purpose. Param rows say what a command takes; the bus
// reads the JSON by those rows, refuses what does not fit and checks the command's needs against
// sheet and workbook protection. The probe handlers answer with the values they were given, so a
// test passes parameter text to run() and compares the answer or refusal as text. The last tests
// build descriptions and schemas from the same rows without a session.
constexpr std::string_view colours[] = {"red", "green"};

// One command per kind; each answers what it read, so that the tests see the typed values.
constexpr Param probe_args[] = {
    param::targets(),
    param::whole("n").within(1, 10),
    param::whole("big"),
    param::number("x").within(0, 1, "x is out of range."),
    param::number("clamp").clamped(-5, 5),
    param::flag("on"),
    param::word("pick", colours).or_("green"),
    param::word("angle", colours).or_number().clamped(-90, 90),
    param::text("label").or_("none"),
    param::colour("tint"),
    param::cell("at"),
    param::object("opts"),
};

// An absent number is answered as JSON null, which the tables of cases expect as "null".
Json maybe(std::optional<double> x) { return x ? Json(*x) : Json(); }

// Most values are tested for presence first, but `pick` and `label` are dereferenced at once:
// their rows give a default with or_(), so a value is there even for {}. Without such a default
// this handler would read an empty optional. The colour is answered as the number of its kind, not
// as its channels.
Reply probe(Session&, const Params& p) {
  JsonObject o;
  o.set("sheet", Json(p.sheet()));
  JsonArray ranges;
  for (const RangeRef& r : p.ranges()) ranges.emplace_back(r.a1());
  o.set("ranges", Json(std::move(ranges)));
  o.set("n", p.whole("n") ? Json(*p.whole("n")) : Json());
  o.set("big", p.whole("big") ? Json(*p.whole("big")) : Json());
  o.set("x", maybe(p.number("x")));
  o.set("clamp", maybe(p.number("clamp")));
  o.set("on", p.flag("on") ? Json(*p.flag("on")) : Json());
  o.set("pick", Json(*p.word("pick")));
  o.set("angle", p.word("angle") ? Json(*p.word("angle")) : maybe(p.number("angle")));
  o.set("label", Json(*p.text("label")));
  o.set("tint", p.colour("tint") ? Json(static_cast<std::uint64_t>(p.colour("tint")->kind())) : Json());
  o.set("at", p.cell("at") ? Json(p.cell("at")->a1()) : Json());
  o.set("opts", p.json("opts") ? *p.json("opts") : Json());
  return Json(std::move(o));
}

constexpr Param required_args[] = {param::text("name").needed(), param::colour("color").needed()};
// Serves where only the refusal matters: the answer "null" means that the call got through the
// checks.
Reply nothing(Session&, const Params&) { return Json(); }

// A handler that reports a parameter fault under another subject.
Reply foreign_fault(Session&, const Params&) { return Err{EngineError::invalid_params("format", "too large")}; }

constexpr Param style_args[] = {param::style("style")};
// Starts from a default style and applies the patch if there is one, so a fact in the answer stays
// at its default unless the patch changes it.
Reply style_probe(Session&, const Params& p) {
  Style st;
  if (const StylePatch* patch = p.style("style")) patch->apply(st);
  return Json(JsonObject{{"bold", st.font.bold}, {"num_fmt", st.num_fmt.text()},
                         {"fill", st.fill.fg() == Color::rgb(0xFF0000)}, {"theme", st.font.color == Color::theme(4, 400)}});
}

// A signed step and a cell whose sheet prefix picks the command's sheet.
constexpr Param step_args[] = {param::integer("dr").clamped(-100, 100), param::cell("at").picks_sheet(), param::sheet()};
// The answer is dumped with its members ordered by name, not as set here, so the expected texts
// begin with `at`.
Reply step_probe(Session&, const Params& p) {
  return Json(JsonObject{{"sheet", Json(p.sheet())},
                         {"dr", p.integer("dr") ? Json(*p.integer("dr")) : Json()},
                         {"at", p.cell("at") ? Json(p.cell("at")->a1()) : Json()}});
}

// A range on any sheet and the two list kinds, handed back as read.
constexpr Param list_args[] = {param::sheet_range("source"), param::texts("names"), param::numbers("xs")};
// `source` is answered as the text the caller wrote, not as a resolved range. When absent it is
// answered as null, while an absent list is left out of the answer altogether; the expected texts
// rely on that difference.
Reply list_probe(Session&, const Params& p) {
  JsonObject o;
  o.set("source", p.text("source") ? Json(*p.text("source")) : Json());
  for (std::string_view key : {"names", "xs"})
    if (const Json* v = p.json(key)) o.set(std::string(key), *v);
  return Json(std::move(o));
}

// Words under each policy, and a text with an alias.
constexpr std::string_view modes[] = {"moveAndSize", "moveOnly", "absolute"};
// The second part of a pair has to be one of `modes`, since that is the word the handler gets for
// the caller's spelling.
constexpr Synonym mode_spellings[] = {{"twoCell", "moveAndSize"}, {"oneCell", "moveOnly"}};
constexpr std::string_view sizes[] = {"small", "large"};
// One row per policy, so that like misspellings can be tried on each. The description tests pick
// rows by position, so a row put in between would shift their indices.
constexpr Param word_args[] = {
    param::word("exact", colours),
    param::word("cased", modes).folded(),
    param::word("loose", modes).loosely().with_synonyms(mode_spellings),
    param::word("letters", modes).by_letters(),
    param::word("fallback", sizes).or_("large").unknown_as_default(),
    param::word("means", sizes).unknown_as("small"),
    param::text("named").alias("called"),
};
// word() gives the word as the row lists it, spelling() the text as the caller wrote it: for
// "Move-Only" they are "moveOnly" and "Move-Only".
Reply word_probe(Session&, const Params& p) {
  JsonObject o;
  for (std::string_view key : {"exact", "cased", "loose", "letters", "fallback", "means"})
    o.set(std::string(key), p.word(key) ? Json(*p.word(key)) : Json());
  o.set("spelling", p.spelling("loose") ? Json(*p.spelling("loose")) : Json());
  o.set("named", p.text("named") ? Json(*p.text("named")) : Json());
  return Json(std::move(o));
}

// Words bound to an enumeration: the handler reads the enumerator, two words may name one, and an
// unknown word may stand for an enumerator without a word of its own.
enum class Shade : std::uint8_t { Light, Dark, Unnamed };
// The order matters for Dark, which has two words: the first one stands for the enumerator when a
// word is needed, as the static_assert further down checks. Unnamed has no word, so it comes out
// only through a row's policy for unknown words.
constexpr auto shades = choices<Shade>({{Shade::Light, "light"}, {Shade::Dark, "dark"}, {Shade::Dark, "deep"}});
// `shade` has a fallback for a missing value and another enumerator for an unknown one. `tone` has
// just the latter, so a missing tone stays absent.
constexpr Param bound_args[] = {
    param::word("shade", shades).or_(Shade::Light).unknown_ignored(Shade::Unnamed),
    param::word("tone", shades).unknown_as(Shade::Dark),
};
std::string_view shade_name(std::optional<Shade> s) {
  if (!s) return "none";
  switch (*s) {
    case Shade::Light: return "Light";
    case Shade::Dark: return "Dark";
    case Shade::Unnamed: return "Unnamed";
  }
  return "?";
}
// The spelling is answered beside the enumerator, because an unknown shade reads as Unnamed and
// its text could not be told from that.
Reply bound_probe(Session&, const Params& p) {
  JsonObject o;
  o.set("shade", shade_name(p.choice<Shade>("shade")));
  o.set("spelling", p.spelling("shade") ? Json(*p.spelling("shade")) : Json());
  o.set("tone", shade_name(p.choice<Shade>("tone")));
  return Json(std::move(o));
}

// Keys of which a call must give one: a group of two with its own refusal, then a lone key.
constexpr Param one_of_args[] = {param::text("format"), param::text("code"), param::whole("id")};

// Lists of records whose items are read by member rows, a column in its three forms, lenient
// values, and a key that counts by being written.
constexpr std::string_view orders[] = {"asc", "desc"};
// These rows read one item of a list the way command rows read a call. record_probe dereferences
// `order` unchecked and so relies on its default.
constexpr Param key_members[] = {param::column("column"), param::word("order", orders).or_("asc")};
// `keys` takes a lone value as a list of one, `top` a lone object. The tests give both forms to
// both rows.
constexpr Param record_args[] = {param::records("keys", key_members).or_one(),
                                 param::records("top", key_members).or_object(),
                                 param::whole("count").lenient(), param::flag("on").lenient(), param::any("clear")};
// Names the form beside the index, so that the letters B ("letters 1") and the number 1 ("offset
// 1") stay distinct in the answers.
std::string pick_text(const ColumnPick& c) {
  switch (c.form) {
    case ColumnPick::Form::Letters: return "letters " + std::to_string(c.index);
    case ColumnPick::Form::Offset: return "offset " + std::to_string(c.index);
    case ColumnPick::Form::Name: return "name " + std::string(c.name);
  }
  return {};
}
Reply record_probe(Session&, const Params& p) {
  JsonObject o;
  for (std::string_view key : {"keys", "top"}) {
    JsonArray items;
    // An item has the same typed readers as the command's own parameters. A missing or unusable
    // column answers "none", while a missing order falls back to "asc".
    for (const Params& item : p.records(key)) {
      const auto c = item.column("column");
      items.emplace_back((c ? pick_text(*c) : std::string("none")) + " " + std::string(*item.word("order")));
    }
    o.set(std::string(key), Json(std::move(items)));
  }
  o.set("count", p.whole("count") ? Json(*p.whole("count")) : Json());
  o.set("on", p.flag("on") ? Json(*p.flag("on")) : Json());
  // written() counts the key whatever its value; null() then tells an explicit null from other
  // values.
  o.set("clear", Json(std::string(p.written("clear") ? "written" : "unwritten") + (p.null("clear") ? " null" : "")));
  return Json(std::move(o));
}

constexpr Param target_args[] = {param::targets()};
constexpr Param sheet_args[] = {param::sheet()};

// Needs found from the parameters: sorting on the second sheet when `sort` is true.
constexpr Param found_args[] = {param::flag("sort")};
// Without `sort`, or with false, the list is empty. Otherwise the need falls on sheet index 1,
// whichever sheet the command works on, and joins two permissions that must both be granted.
std::vector<NeedsOn> sort_found(const Session&, const Params& p) {
  if (!p.flag("sort").value_or(false)) return {};
  return {NeedsOn{1, Need::Sort | Need::AutoFilter, {}, {}}};
}

// A row ties an id to its needs, its parameter rows and its handler. Some rows carry additions at
// the end: needing() finds needs from the parameters, naming() sets the subject that refusals
// speak of, and requiring() adds a group of keys of which one must be given, the groups being
// checked in the order written.
constexpr CommandSpec rows[] = {
    //  id              label       available needs                                      args           run            record            menu params shortcut
    row("test.probe",   "Probe",    has_doc, no_needs,                                   probe_args,    probe,         Record::Neither, {},  "",    ""),
    row("test.required","Required", has_doc, no_needs,                                   required_args, nothing,       Record::Neither, {},  "",    ""),
    row("test.foreign", "Foreign",  has_doc, no_needs,                                   {},            foreign_fault, Record::Neither, {},  "",    ""),
    row("test.style",   "Style",    has_doc, no_needs,                                   style_args,    style_probe,   Record::Neither, {},  "",    ""),
    row("test.format",  "Format",   has_doc, Need::FormatCells,                          target_args,   nothing,       Record::Neither, {},  "",    ""),
    row("test.objects", "Objects",  has_doc, Need::EditObjects,                          sheet_args,    nothing,       Record::Neither, {},  "",    ""),
    row("test.tabs",    "Tabs",     has_doc, Need::Structure | Need::InsertRows,         sheet_args,    nothing,       Record::Neither, {},  "",    ""),
    row("test.step",    "Step",     has_doc, no_needs,                                   step_args,     step_probe,    Record::Neither, {},  "",    ""),
    row("test.lists",   "Lists",    has_doc, no_needs,                                   list_args,     list_probe,    Record::Neither, {},  "",    ""),
    row("test.found",   "Found",    has_doc, no_needs,                                   found_args,    nothing,       Record::Neither, {},  "",    "").needing(sort_found),
    row("test.words",   "Words",    has_doc, no_needs,                                   word_args,     word_probe,    Record::Neither, {},  "",    ""),
    row("test.records", "Records",  has_doc, no_needs,                                   record_args,   record_probe,  Record::Neither, {},  "",    "").naming("test.shared"),
    row("test.bound",   "Bound",    has_doc, no_needs,                                   bound_args,    bound_probe,   Record::Neither, {},  "",    ""),
    row("test.oneOf",   "One Of",   has_doc, no_needs,                                   one_of_args,   nothing,       Record::Neither, {},  "",    "")
        .requiring({"format", "code"}, "missing `format` or `code`")
        .requiring({"id"}),
};
std::span<const CommandSpec> test_specs() { return rows; }
constexpr CommandFamily families[] = {{"test", test_specs}};

class TypedParams : public testing::Test {
 protected:
  // The tests reach the second sheet as Sheet2 or index 1, and protect one sheet while the other
  // stays open.
  void SetUp() override {
    s.prefs.new_sheets = 2;
    s.new_workbook();
  }
  // Gives the dumped answer, or the refusal after "error: ", so that a table can hold either as
  // plain text. Text that is not JSON fails the test, but the command still runs, with null for
  // its parameters.
  std::string run(std::string_view id, std::string_view params) {
    auto parsed = parse_json(params);
    EXPECT_TRUE(parsed) << params;
    auto r = s.execute(id, parsed ? *parsed : Json());
    return r ? r->dump() : "error: " + r.error().text();
  }
  // One member of the probe's answer.
  std::string probe_of(std::string_view params, std::string_view key) {
    // Neither the parse nor the member lookup below is checked before it is dereferenced: `params`
    // must be valid JSON and `key` one that probe() sets.
    auto parsed = parse_json(params);
    auto r = s.execute("test.probe", *parsed);
    if (!r) return "error: " + r.error().text();
    return r->get(key)->dump();
  }
  // Puts changed copies of the sheet and the workbook in place of the old ones. The protection is
  // built anew on each call, so permissions from an earlier call are gone unless `allow` sets them
  // again.
  void protect(std::size_t sheet, void (*allow)(SheetProtection&) = nullptr) {
    DocState& d = s.documents[s.active];
    auto wb = std::make_shared<Workbook>(*d.wb);
    auto sh = std::make_shared<Sheet>(wb->sheet(sheet));
    sh->protection = SheetProtection{};
    // Has to run before the move below, which leaves `sh` empty.
    if (allow) allow(*sh->protection);
    wb->sheets[sheet] = std::move(sh);
    d.wb = std::move(wb);
  }

  // Declared before the session, which is constructed from it: members are built in this order.
  CommandRegistry registry = CommandRegistry::build(families);
  Session s{registry};
};

TEST_F(TypedParams, EachKindReadsItsValueAndTakesOtherJsonTypesAsMissing) {
  struct Case {
    std::string_view params, key, want;
  };
  // 4294967296 is one above the largest 32-bit value and is capped at 4294967295, while a negative
  // or fractional number reads as absent. 1.0 counts as fractional because of how it is written. A
  // clamped row moves 120 to 90 and -7 to -5 instead of refusing them. Where the row has a
  // default, a wrong JSON type gives that default: 3 for `pick` reads as "green".
  const Case cases[] = {
      {R"({"big":4294967296})", "big", "4294967295"},
      {R"({"big":7})", "big", "7"},
      {R"({"big":-1})", "big", "null"},
      {R"({"big":2.5})", "big", "null"},
      {R"({"big":"3"})", "big", "null"},
      {R"({"big":1.0})", "big", "null"},
      {R"({"x":0.5})", "x", "0.5"},
      {R"({"x":"0.5"})", "x", "null"},
      {R"({"clamp":-7})", "clamp", "-5.0"},
      {R"({"on":true})", "on", "true"},
      {R"({"on":"true"})", "on", "null"},
      {R"({"on":1})", "on", "null"},
      {R"({"pick":"red"})", "pick", R"("red")"},
      {R"({})", "pick", R"("green")"},
      {R"({"pick":3})", "pick", R"("green")"},
      {R"({"angle":120})", "angle", "90.0"},
      {R"({"angle":"red"})", "angle", R"("red")"},
      {R"({"angle":true})", "angle", "null"},
      {R"({"label":5})", "label", R"("none")"},
      {R"({"label":""})", "label", R"("")"},
      {R"({"tint":"#FF0000"})", "tint", "1"},
      {R"({"tint":"NONE"})", "tint", "0"},
      {R"({"tint":{"theme":4,"tint":0.4}})", "tint", "2"},
      {R"({"tint":"#12345"})", "tint", "null"},
      {R"({"tint":[1]})", "tint", "null"},
      {R"({"at":"sheet1!$B$2"})", "at", R"("B2")"},
      {R"({"at":null})", "at", "null"},
      {R"({"opts":{"a":1}})", "opts", R"({"a":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(probe_of(c.params, c.key), c.want);
  }
}

TEST_F(TypedParams, TargetsFollowTheSharedRules) {
  struct Case {
    std::string_view params, sheet, ranges;
  };
  // A sheet prefix holds for the whole list, so "Sheet2!B2:C3,E5" puts both ranges on index 1. A
  // value of the wrong type gives way to the next key: range 5 leaves cell C3 in charge. Sheet
  // names match in any letter case, and 1.0 or true counts as no sheet given.
  const Case cases[] = {
      {R"({})", "0", R"(["A1"])"},
      {R"({"range":"Sheet2!B2:C3,E5"})", "1", R"(["B2:C3","E5"])"},
      {R"({"cell":"sheet2!D4"})", "1", R"(["D4"])"},
      {R"({"range":5,"cell":"C3"})", "0", R"(["C3"])"},
      {R"({"sheet":"SHEET2","range":"A:B"})", "1", R"(["A:B"])"},
      {R"({"sheet":1.0})", "0", R"(["A1"])"},
      {R"({"sheet":true})", "0", R"(["A1"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(probe_of(c.params, "sheet"), c.sheet);
    EXPECT_EQ(probe_of(c.params, "ranges"), c.ranges);
  }
}

TEST_F(TypedParams, FaultsAreRefusedWithOneWordingNamingTheCommand) {
  struct Case {
    std::string_view id, params, error;
  };
  // Of two unknown keys one is reported: `colour` is named and `zzz` is not. The limits of `n` are
  // inclusive, so 0 and 11 are the nearest refused values. The row for `x` has a message of its
  // own, which appears without the usual opening. In "A1,,B2" the piece between the commas is
  // empty, hence the empty quotes.
  const Case cases[] = {
      {"test.probe", R"({"colour":"red","zzz":1})", "invalid parameters for `test.probe`: unknown parameter `colour`"},
      {"test.probe", R"({"n":0})", "invalid parameters for `test.probe`: `n` must be from 1 to 10"},
      {"test.probe", R"({"n":11})", "invalid parameters for `test.probe`: `n` must be from 1 to 10"},
      {"test.probe", R"({"x":2})", "x is out of range."},
      {"test.probe", R"({"pick":"Red"})", "invalid parameters for `test.probe`: unknown value `Red` for `pick` (one of: red, green)"},
      {"test.probe", R"({"angle":"up"})", "invalid parameters for `test.probe`: unknown value `up` for `angle` (one of: red, green)"},
      // The shared readers report for what they read: `sheet`, `range` and `cell`.
      {"test.probe", R"({"sheet":"Nope"})", "invalid parameters for `sheet`: no sheet named `Nope`"},
      {"test.probe", R"({"sheet":7})", "invalid parameters for `sheet`: no such sheet"},
      {"test.probe", R"({"range":"Nope!A1"})", "invalid parameters for `range`: no sheet named `Nope`"},
      {"test.probe", R"({"range":"A1,,B2"})", "invalid parameters for `range`: not a range: ``"},
      {"test.probe", R"({"at":"B2:C3"})", "invalid parameters for `cell`: invalid cell reference `B2:C3` for `at`"},
      {"test.probe", R"({"at":5})", "invalid parameters for `cell`: invalid cell reference `5` for `at`"},
      {"test.probe", R"({"at":"Sheet2!B2"})",
       "invalid parameters for `cell`: `Sheet2!B2` for `at` names a sheet other than the one this command works on"},
      {"test.probe", R"({"opts":[1]})", "invalid parameters for `test.probe`: `opts` must be an object"},
      {"test.required", R"({})", "invalid parameters for `test.required`: missing `name`"},
      {"test.required", R"({"name":5,"color":"#000000"})", "invalid parameters for `test.required`: missing `name`"},
      {"test.required", R"({"name":"a","color":"#12345"})", "invalid parameters for `test.required`: missing or invalid `color`"},
      // A subject a handler names is kept.
      {"test.foreign", R"({})", "invalid parameters for `format`: too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(run(c.id, c.params), "error: " + std::string(c.error));
  }
  // Parameters that are not an object count as none.
  EXPECT_EQ(run("test.required", "[1]"), "error: invalid parameters for `test.required`: missing `name`");
}

TEST_F(TypedParams, StylesReadTheDocumentedSpellingsStrictly) {
  // The tint is stored in thousandths: 0.4 must arrive as 400 for `theme` to be true.
  EXPECT_EQ(run("test.style", R"({"style":{"font":{"bold":true,"color":{"theme":4,"tint":0.4}},"numFmt":"0.0","fill":{"pattern":"Solid","fg":"#FF0000"}}})"),
            R"({"bold":true,"fill":true,"num_fmt":"0.0","theme":true})");
  // The workbook file's own spellings are read too.
  EXPECT_EQ(run("test.style", R"({"style":{"num_fmt":"0%","fill":{"fg":{"Rgb":16711680}},"font":{"color":{"Theme":[4,400]}}}})"),
            R"({"bold":false,"fill":true,"num_fmt":"0%","theme":true})");
  struct Case {
    std::string_view style, error;
  };
  // The refusal names the whole path of the key, from `style` down. A null font is refused, not
  // taken as leaving the font alone. Words need their exact letter case, so "thin" fails where
  // "Thin" is listed, and 251 is the first indent above the limit of 250.
  const Case cases[] = {
      {R"({"font":{"colour":"#FF0000"}})", "unknown key `style.font.colour`"},
      {R"({"font":{"size":"14"}})", "`style.font.size` must be a number from 1 to 409"},
      {R"({"font":null})", "`style.font` must be an object"},
      {R"({"align":{"h":"Sideways"}})",
       "unknown value `Sideways` for `style.align.h` (one of: General, Left, Center, Right, Fill, Justify, CenterAcross, Distributed)"},
      {R"({"borders":{"top":{"style":"thin"}}})",
       "unknown value `thin` for `style.borders.top.style` (one of: None, Thin, Medium, Thick, Dashed, Dotted, Double, Hair, MediumDashed, DashDot, MediumDashDot, DashDotDot, MediumDashDotDot, SlantDashDot)"},
      {R"({"fill":{"fg":"red"}})", "`style.fill.fg` must be a colour: \"#RRGGBB\", \"none\", \"auto\" or {theme, tint}"},
      {R"({"align":{"indent":251}})", "`style.align.indent` must be a whole number from 0 to 250"},
      {"5", "`style` must be an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // The style is pasted into the JSON text as it stands, so an entry must be a complete JSON
    // value by itself, as 5 is.
    EXPECT_EQ(run("test.style", R"({"style":)" + std::string(c.style) + "}"),
              "error: invalid parameters for `test.style`: " + std::string(c.error));
  }
}

TEST_F(TypedParams, NeedsAreCheckedOnTheCommandsOwnSheet) {
  const std::string refused = "error: The cell or chart you're trying to change is on a protected sheet.";
  // Index 1 alone is protected, so the same command passes on the first sheet and is refused on
  // the second, whether a prefix or the `sheet` key chose it.
  protect(1);
  EXPECT_EQ(run("test.format", R"({"range":"A1"})"), "null");
  EXPECT_EQ(run("test.format", R"({"range":"Sheet2!A1"})"), refused);
  EXPECT_EQ(run("test.format", R"({"sheet":1})"), refused);
  protect(1, [](SheetProtection& p) { p.format_cells = true; });
  EXPECT_EQ(run("test.format", R"({"sheet":1})"), "null");
  // No protected sheet allows editing objects.
  EXPECT_EQ(run("test.objects", R"({"sheet":1})"), refused);
  EXPECT_EQ(run("test.objects", R"({})"), "null");
  // A protected workbook refuses structure; every need of a row must be allowed.
  protect(0, [](SheetProtection& p) { p.insert_rows = true; });
  // test.tabs needs both structure and row insertion. Sheet 0 grants the rows, and the workbook's
  // structure is not protected yet, so the call passes.
  EXPECT_EQ(run("test.tabs", R"({})"), "null");
  auto wb = std::make_shared<Workbook>(*s.documents[0].wb);
  // Now the other half of the need fails, and the message is the workbook's, not the sheet's.
  wb->protected_structure = true;
  s.documents[0].wb = wb;
  EXPECT_EQ(run("test.tabs", R"({})"), "error: The workbook is protected and cannot be changed.");
}

TEST_F(TypedParams, SignedWholeNumbersAndCellsThatPickTheirSheet) {
  struct Case {
    std::string_view params, want;
  };
  // A number beyond the limits goes to the nearer one, even when it does not fit a signed 64-bit
  // value: 18446744073709551615 gives 100 and does not wrap to -1. A prefix on `at` sets the
  // command's sheet, so "Sheet2!B2" answers sheet 1, and a `sheet` key that agrees with it is
  // accepted.
  const Case cases[] = {
      {R"({"dr":-3})", R"({"at":null,"dr":-3,"sheet":0})"},
      {R"({"dr":1.0})", R"({"at":null,"dr":null,"sheet":0})"},  // written with a fraction: absent
      {R"({"dr":2.5})", R"({"at":null,"dr":null,"sheet":0})"},
      {R"({"dr":"1"})", R"({"at":null,"dr":null,"sheet":0})"},
      {R"({"dr":-1000})", R"({"at":null,"dr":-100,"sheet":0})"},
      {R"({"dr":18446744073709551615})", R"({"at":null,"dr":100,"sheet":0})"},
      {R"({"at":"Sheet2!B2"})", R"({"at":"B2","dr":null,"sheet":1})"},
      {R"({"at":"'sheet2'!C3"})", R"({"at":"C3","dr":null,"sheet":1})"},
      {R"({"at":"B2"})", R"({"at":"B2","dr":null,"sheet":0})"},
      {R"({"at":"Sheet2!B2","sheet":1})", R"({"at":"B2","dr":null,"sheet":1})"},
      {R"({"at":"Nope!B2"})", "error: invalid parameters for `range`: no sheet named `Nope`"},
      // `sheet` comes first: the cell must then name that sheet.
      {R"({"at":"Sheet2!B2","sheet":0})",
       "error: invalid parameters for `cell`: `Sheet2!B2` for `at` names a sheet other than the one this command works on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(run("test.step", c.params), c.want);
  }
}

TEST_F(TypedParams, RangesOnAnySheetAreCheckedAndListsHandedOver) {
  struct Case {
    std::string_view params, want;
  };
  const std::string bad = "error: invalid parameters for `test.lists`: ";
  // Blanks around a range are kept in the text handed over but trimmed in the refusal, as with
  // "Sheet2!A1:". The sheet prefix is checked too, although the command itself works on another
  // sheet.
  const Case cases[] = {
      {R"({"source":"Sheet2!A1:B3"})", R"({"source":"Sheet2!A1:B3"})"},
      {R"({"source":"'sheet2'!$C:$D"})", R"({"source":"'sheet2'!$C:$D"})"},
      {R"({"source":" B2 "})", R"({"source":" B2 "})"},
      // Blank text and other JSON types read as absent.
      {R"({"source":"  "})", R"({"source":null})"},
      {R"({"source":5})", R"({"source":null})"},
      {R"({"source":"Nope!A1"})", "no sheet named `Nope`"},
      {R"({"source":" Sheet2!A1: "})", "not a range: `Sheet2!A1:`"},
      {R"({"source":"Sales"})", "not a range: `Sales`"},
      // Lists are handed over with their items as given; another JSON type reads as absent.
      {R"({"names":["a",""],"xs":[1,-2.5]})", R"({"names":["a",""],"source":null,"xs":[1,-2.5]})"},
      {R"({"names":["a",1,null],"xs":[]})", R"({"names":["a",1,null],"source":null,"xs":[]})"},
      {R"({"names":"a","xs":{"a":1}})", R"({"source":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // An expected answer is known by its opening brace; other entries are the end of a refusal and
    // get the common opening here.
    const std::string want = c.want.starts_with("{") ? std::string(c.want) : bad + std::string(c.want);
    EXPECT_EQ(run("test.lists", c.params), want);
  }
}

TEST_F(TypedParams, NeedsFoundFromTheParametersAreCheckedTheSameWay) {
  const std::string refused = "error: The cell or chart you're trying to change is on a protected sheet.";
  EXPECT_EQ(run("test.found", R"({"sort":true})"), "null");
  protect(1);
  // The parameters name no sheet, yet the call is refused, because the rule places its need on
  // sheet index 1.
  EXPECT_EQ(run("test.found", R"({"sort":true})"), refused);
  // The rule finds no need: nothing is checked.
  EXPECT_EQ(run("test.found", R"({"sort":false})"), "null");
  protect(1, [](SheetProtection& p) { p.sort = true; });
  EXPECT_EQ(run("test.found", R"({"sort":true})"), refused);  // AutoFilter is still not allowed
  // protect() starts from a new protection, so `sort` has to be granted again beside `autofilter`.
  protect(1, [](SheetProtection& p) { p.sort = p.autofilter = true; });
  EXPECT_EQ(run("test.found", R"({"sort":true})"), "null");
}

// A member of a command's answer, or its refusal.
std::string member(const std::string& answer, std::string_view key) {
  // A refusal is returned whole, so a table entry can expect an error in place of a member.
  // Otherwise the key must be in the answer, as the lookup is dereferenced unchecked.
  if (answer.starts_with("error: ")) return answer;
  return parse_json(answer)->get(key)->dump();
}

TEST_F(TypedParams, WordsFollowTheirRowsPolicy) {
  struct Case {
    std::string_view params, key;
    // Owns its text, since some entries are joined from pieces at run time and a view would be
    // left pointing at a destroyed temporary.
    std::string want;
  };
  const std::string bad = "error: invalid parameters for `test.words`: unknown value ";
  const std::string mode_words = "(one of: moveAndSize, moveOnly, absolute)";
  // "MOVEONLY" passes the folded row but "move only" does not, as a blank still counts there.
  // "Move-Only" passes the loose row once the hyphen is dropped, and the letters row also passes
  // over ":" and "!". What remains must be the whole word: "move on" leaves "moveon", which is
  // refused. The refusal repeats the caller's text as written, down to the three bytes of the
  // curly apostrophe.
  const Case cases[] = {
      // Exact: letter case counts, the empty text is no word.
      {R"({"exact":"green"})", "exact", R"("green")"},
      {R"({"exact":"Red"})", "exact", bad + "`Red` for `exact` (one of: red, green)"},
      {R"({"exact":""})", "exact", bad + "`` for `exact` (one of: red, green)"},
      {R"({"exact":3})", "exact", "null"},
      // Folded: any letter case, nothing else.
      {R"({"cased":"MOVEONLY"})", "cased", R"("moveOnly")"},
      {R"({"cased":"move only"})", "cased", bad + "`move only` for `cased` " + mode_words},
      {R"({"cased":""})", "cased", bad + "`` for `cased` " + mode_words},
      // Loose: blanks, "'", "-" and "_" do not count either; synonyms stand for their words, and
      // the text keeps its spelling. A text of nothing else reads as absent.
      {R"({"loose":"Move-Only"})", "loose", R"("moveOnly")"},
      {R"({"loose":"Move-Only"})", "spelling", R"("Move-Only")"},
      {R"({"loose":"two cell"})", "loose", R"("moveAndSize")"},
      {R"({"loose":" - "})", "loose", "null"},
      {"{\"loose\":\"don\u2019t\"}", "loose", bad + "`don\xE2\x80\x99t` for `loose` " + mode_words},
      // Letters: only letters and digits count.
      {R"({"letters":"Move: Only!"})", "letters", R"("moveOnly")"},
      {R"({"letters":"--"})", "letters", "null"},
      {R"({"letters":"move on"})", "letters", bad + "`move on` for `letters` " + mode_words},
      // Unknown words read as the default, or as the word the row names.
      {R"({"fallback":"huge"})", "fallback", R"("large")"},
      {R"({})", "fallback", R"("large")"},
      {R"({"means":"huge"})", "means", R"("small")"},
      {R"({})", "means", "null"},
      // An alias is read when the name holds no value of the kind.
      {R"({"called":"x"})", "named", R"("x")"},
      {R"({"named":5,"called":"y"})", "named", R"("y")"},
      {R"({"named":"a","called":"b"})", "named", R"("a")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.params) + " " + std::string(c.key));
    EXPECT_EQ(member(run("test.words", c.params), c.key), c.want);
  }
}

TEST_F(TypedParams, BoundWordsGiveTheirEnumerators) {
  struct Case {
    std::string_view params, key, want;
  };
  // Letter case counts in these rows: "dark" is a word, "Dark" is not and reads as Unnamed. The
  // number 7 is no text, so it counts as missing and gives the fallback Light. An empty text is
  // not missing: its spelling is still there to read.
  const Case cases[] = {
      {R"({"shade":"dark"})", "shade", R"("Dark")"},
      // Two words for one enumerator; the caller's spelling is kept.
      {R"({"shade":"deep"})", "shade", R"("Dark")"},
      {R"({"shade":"deep"})", "spelling", R"("deep")"},
      // Missing: the fallback, named by its enumerator in the row.
      {R"({})", "shade", R"("Light")"},
      {R"({"shade":7})", "shade", R"("Light")"},
      // Unknown: the enumerator without a word, the text still there as written.
      {R"({"shade":"Dark"})", "shade", R"("Unnamed")"},
      {R"({"shade":""})", "spelling", R"("")"},
      {R"({"tone":"grey"})", "tone", R"("Dark")"},
      {R"({})", "tone", R"("none")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.params) + " " + std::string(c.key));
    EXPECT_EQ(member(run("test.bound", c.params), c.key), c.want);
  }
  // The table is one list of words for the row and the description.
  EXPECT_EQ(params_json(bound_args).dump(),
            R"([{"default":"light","kind":"word","name":"shade","policy":{"letterCase":"counts","unknown":"ignored"},)"
            R"("required":false,"values":["light","dark","deep"]},{"kind":"word","name":"tone","policy":)"
            R"({"letterCase":"counts","unknown":"default","unknownMeans":"dark"},"required":false,"values":["light","dark","deep"]}])");
  // Evaluated by the compiler, so the lookup by enumerator has to stay usable in constant
  // expressions.
  static_assert(shades[Shade::Dark] == "dark", "the first word of an enumerator is its word");
}

TEST_F(TypedParams, RowsSayWhichKeysACallMustGive) {
  struct Case {
    std::string_view params, want;
  };
  const std::string bad = "error: invalid parameters for `test.oneOf`: ";
  // The second entry gives no `format`, yet passes, as one key of the group is enough. -1 is no
  // value for a whole number, so `id` counts as not given. In the last entry `id` is missing as
  // well, but the unknown key is reported first.
  const Case cases[] = {
      {R"({"format":"x","id":1})", "null"},
      {R"({"code":"x","id":1})", "null"},
      // A key given a value of another kind is no key given; the groups are checked in turn.
      {R"({"format":5,"id":1})", "missing `format` or `code`"},
      {R"({"id":1})", "missing `format` or `code`"},
      {R"({"code":"x"})", "missing `id`"},
      {R"({"code":"x","id":-1})", "missing `id`"},
      // Faults of the values come first, in the order of the rows.
      {R"({"format":"x","nope":1})", "unknown parameter `nope`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const std::string got = run("test.oneOf", c.params);
    EXPECT_EQ(got, c.want == "null" ? std::string("null") : bad + std::string(c.want));
  }
  // The rule is the bus's, not the description's: the keys stay optional there.
  EXPECT_EQ(params_text(one_of_args), "{format?: text, code?: text, id?: whole}");
}

TEST_F(TypedParams, RecordsColumnsLenientValuesAndWrittenKeys) {
  struct Case {
    std::string_view params, key, want;
  };
  // Column letters count from 0, so "B" is 1 and "$d" is 3, the dollar sign and letter case being
  // ignored; a number is the offset itself. "D1" is not letters alone and is kept as a name, and
  // -1 gives no column. A lone form the row does not take makes an empty list, not a refusal. A
  // lenient count accepts a sign, so "+46" is 46, but "4x" is not read up to the 4.
  const Case cases[] = {
      // Items are objects read by the member rows, or a value standing for the first member.
      {R"({"keys":["B",{"column":2,"order":"desc"},{"column":"Region"},{"order":"desc"}]})", "keys",
       R"(["letters 1 asc","offset 2 desc","name Region asc","none desc"])"},
      {R"({"keys":[{"column":"$d"},{"column":"D1"},{"column":-1}]})", "keys", R"(["letters 3 asc","name D1 asc","none asc"])"},
      // A lone text is a list of one where the row says so, a lone object where it says so.
      {R"({"keys":"C"})", "keys", R"(["letters 2 asc"])"},
      {R"({"keys":{"column":"C"}})", "keys", "[]"},
      {R"({"top":{"column":"C","order":"desc"}})", "top", R"(["letters 2 desc"])"},
      {R"({"top":"C"})", "top", "[]"},
      // A member's fault is the command's, under the row's subject.
      {R"({"keys":[{"column":"A","order":"down"}]})", "keys",
       "error: invalid parameters for `test.shared`: unknown value `down` for `order` (one of: asc, desc)"},
      // Lenient values take what callers type.
      {R"({"count":"+46"})", "count", "46"},
      {R"({"count":"4x"})", "count", "null"},
      {R"({"on":"TRUE"})", "on", "true"},
      {R"({"on":1})", "on", "true"},
      {R"({"on":"no"})", "on", "false"},
      // A key counts by being written, null included.
      {R"({"clear":null})", "clear", R"("written null")"},
      {R"({"clear":0})", "clear", R"("written")"},
      {R"({})", "clear", R"("unwritten")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.params) + " " + std::string(c.key));
    EXPECT_EQ(member(run("test.records", c.params), c.key), c.want);
  }
  // Unknown keys are the row's subject's too.
  EXPECT_EQ(run("test.records", R"({"nope":1})"), "error: invalid parameters for `test.shared`: unknown parameter `nope`");
}

TEST(TypedDescriptions, WordPoliciesAndListsAreShown) {
  // These rows give one entry each, so the indices are those of `word_args`: 2 is `loose`, 5 is
  // `means` and 6 is `named`.
  const Json listed = params_json(word_args);
  EXPECT_EQ((*listed.as_array())[2].dump(),
            R"({"kind":"word","name":"loose","policy":{"letterCase":"ignored","separators":"ignored","unknown":"refused"},)"
            R"("required":false,"synonyms":{"oneCell":"moveOnly","twoCell":"moveAndSize"},"values":["moveAndSize","moveOnly","absolute"]})");
  EXPECT_EQ((*listed.as_array())[5].dump(),
            R"({"kind":"word","name":"means","policy":{"letterCase":"counts","unknown":"default","unknownMeans":"small"},)"
            R"("required":false,"values":["small","large"]})");
  EXPECT_EQ((*listed.as_array())[6].dump(), R"({"aliases":["called"],"kind":"text","name":"named","required":false})");
  // Only a word refused as written has a closed list a schema states.
  EXPECT_EQ(param_schema(word_args[0], "d").dump(), R"({"description":"d","enum":["red","green"],"type":"string"})");
  // The folded row also takes "MOVEONLY", which a closed list in a schema would rule out, so just
  // the type is stated.
  EXPECT_EQ(param_schema(word_args[1], "d").dump(), R"({"description":"d","type":"string"})");
  // The type beside "array" is the lone form the row takes: a text for `keys`, an object for
  // `top`.
  EXPECT_EQ(param_schema(record_args[0], "d").dump(), R"({"description":"d","type":["array","string"]})");
  EXPECT_EQ(param_schema(record_args[1], "d").dump(), R"({"description":"d","type":["array","object"]})");
  EXPECT_EQ((*params_json(record_args).as_array())[0].dump(),
            R"({"kind":"records","members":[{"kind":"column","name":"column","required":false},{"default":"asc",)"
            R"("kind":"word","name":"order","policy":{"letterCase":"counts","unknown":"refused"},"required":false,)"
            R"("values":["asc","desc"]}],"name":"keys","required":false})");
}

TEST(TypedDescriptions, ParamsTextAndSchemasFromRows) {
  // A question mark marks a key that may be left out, limits follow the kind, and a default
  // follows an equals sign. The targets row shows as `range` alone, although it reads `cell` and
  // `sheet` too.
  EXPECT_EQ(params_text(probe_args),
            "{range?, n?: whole 1..10, big?: whole, x?: number 0..1, clamp?: number -5..5, on?: bool, pick?: red|green = "
            "green, angle?: red|green|number, label?: text = none, tint?: colour, at?: cell, opts?: object}");
  EXPECT_EQ(params_text(required_args), "{name: text, color: colour}");
  EXPECT_EQ(param_schema(probe_args[1], "d").dump(), R"({"description":"d","maximum":10,"minimum":1,"type":"integer"})");
  // The row of `big` sets no limits; the minimum of 0 comes from the kind, which takes no negative
  // number.
  EXPECT_EQ(param_schema(probe_args[2], "d").dump(), R"({"description":"d","minimum":0,"type":"integer"})");
  EXPECT_EQ(param_schema(probe_args[6], "d").dump(), R"({"description":"d","enum":["red","green"],"type":"string"})");
  EXPECT_EQ(param_schema(probe_args[11], "d").dump(), R"({"description":"d","type":"object"})");
  const Json listed = params_json(probe_args);
  // Twelve rows, the first of which counts as three: 11 + 3 = 14.
  ASSERT_EQ(listed.as_array()->size(), 14u);  // the targets count as range, cell and sheet
  // The two extra entries in front shift the rest, so `pick` is row 6 but entry 8.
  EXPECT_EQ((*listed.as_array())[8].dump(),
            R"({"default":"green","kind":"word","name":"pick","policy":{"letterCase":"counts","unknown":"refused"},)"
            R"("required":false,"values":["red","green"]})");
  EXPECT_EQ(params_text(step_args), "{dr?: integer -100..100, at?: cell, sheet?: sheet}");
  // The schema states the limits just as it does for a row that refuses; that a value outside them
  // is clamped shows in the JSON entry checked next.
  EXPECT_EQ(param_schema(step_args[0], "d").dump(), R"({"description":"d","maximum":100,"minimum":-100,"type":"integer"})");
  EXPECT_EQ((*params_json(step_args).as_array())[0].dump(),
            R"({"kind":"integer","maximum":100,"minimum":-100,"name":"dr","outside":"clamped","required":false})");
}

TEST(TypedDescriptions, ListsAndRangesOnAnySheetAreDescribed) {
  EXPECT_EQ(params_text(list_args), "{source?: sheetRange, names?: texts, xs?: numbers}");
  EXPECT_EQ(param_schema(list_args[0], "d").dump(), R"({"description":"d","type":"string"})");
  // The schema asks for items of one type, although the bus also hands over a mixed list such as
  // ["a",1,null] as given.
  EXPECT_EQ(param_schema(list_args[1], "d").dump(), R"({"description":"d","items":{"type":"string"},"type":"array"})");
  EXPECT_EQ(param_schema(list_args[2], "d").dump(), R"({"description":"d","items":{"type":"number"},"type":"array"})");
  EXPECT_EQ((*params_json(list_args).as_array())[2].dump(), R"({"kind":"numbers","name":"xs","required":false})");
}

// The row that reads a key: its own, or the targets row for the three target keys.
TEST(TypedDescriptions, TheRowThatReadsAKey) {
  // The result points into the array that was passed, so addresses are compared, not contents.
  EXPECT_EQ(param_for_key(probe_args, "pick"), &probe_args[6]);
  for (std::string_view key : {"range", "cell", "sheet"}) EXPECT_EQ(param_for_key(probe_args, key), &probe_args[0]) << key;
  // `required_args` has no targets row, so no row reads `sheet` there and the answer is null.
  EXPECT_EQ(param_for_key(required_args, "sheet"), nullptr);
  EXPECT_EQ(param_for_key(probe_args, "none"), nullptr);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
