// Slots of kept markup: found by their kind when read, rewritten without touching the rest; and
// the guard over kept content read from files, which fails on a reference-bearing attribute or
// element a kept field holds without declaring it.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/xml_reader.h"
#include "formats/xlsx/kept/kept_lists.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "formats/xlsx/xlsx_read.h"
#include "model/kept_content/content.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane::test {
namespace {

std::vector<std::string> values_of(const KeptText& t) {
  std::vector<std::string> out;
  for (const KeptSlot& s : t.slots()) out.emplace_back(t.value(s));
  return out;
}

TEST(KeptSlots, FoundByTheirKindWhateverThePrefix) {
  constexpr std::string_view xm = "http://schemas.microsoft.com/office/excel/2006/main";
  const SlotRule rules[] = {{.name = "sqref", .kind = SlotKind::Ranges},
                            {.name = "f", .ns = xm, .kind = SlotKind::Formula},
                            {.name = "r", .kind = SlotKind::Ref, .within = "inputCells"}};
  struct Case {
    std::string markup;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"<ignoredErrors><ignoredError sqref=\"A1 B2:C3\" numberStoredAsText=\"1\"/><ignoredError sqref='D4'/></ignoredErrors>",
       {"A1 B2:C3", "D4"}},
      // Found by namespace: a prefix the file chose, or a default declaration.
      {"<e xmlns:q=\"http://schemas.microsoft.com/office/excel/2006/main\"><q:f>Sheet1!A1&amp;\"x\"</q:f></e>",
       {"Sheet1!A1&amp;\"x\""}},
      {"<f xmlns=\"http://schemas.microsoft.com/office/excel/2006/main\">B2</f>", {"B2"}},
      // A prefixed attribute is of another namespace; `r` only within its element.
      {"<x a:sqref=\"A1\" xmlns:a=\"u\"><c r=\"A2\"/><inputCells r=\"B7\" val=\"1\"/></x>", {"B7"}},
      // An element of the main namespace is not the one of the rule.
      {"<x><f>A1</f></x>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const KeptText t = kept::with_slots(c.markup, rules);
    EXPECT_EQ(t.markup(), c.markup);
    EXPECT_EQ(values_of(t), c.want);
  }
}

TEST(KeptSlots, WithValuesRewritesOnlyWhatChanged) {
  const SlotRule rules[] = {{.name = "sqref", .kind = SlotKind::Ranges}, {.name = "ref", .kind = SlotKind::Ranges}};
  const KeptText t = kept::with_slots("<a sqref=\"A1\" x=\"1\"><b ref=\"C3:D4\"/><c sqref=\"E5\"/></a>", rules);
  ASSERT_EQ(t.slots().size(), 3u);
  std::vector<std::optional<std::string>> none(3);
  const KeptText same = t.with_values(none);
  EXPECT_EQ(same.markup().data(), t.markup().data()) << "an item no slot of which changed is the same item";
  std::vector<std::optional<std::string>> some = {std::string("A10:B11"), std::nullopt, std::string("E7")};
  const KeptText moved = t.with_values(some);
  EXPECT_EQ(moved.markup(), "<a sqref=\"A10:B11\" x=\"1\"><b ref=\"C3:D4\"/><c sqref=\"E7\"/></a>");
  EXPECT_EQ(values_of(moved), (std::vector<std::string>{"A10:B11", "C3:D4", "E7"}));
  EXPECT_EQ(t.markup(), "<a sqref=\"A1\" x=\"1\"><b ref=\"C3:D4\"/><c sqref=\"E5\"/></a>") << "shared, never changed";
}

// The names that make an attribute or an element a reference in the file format's kept markup.
constexpr std::string_view reference_attrs[] = {"sqref",  "ref",        "r",        "f",           "textlink",
                                                "fmlaLink", "fmlaRange", "dataRef", "linkedCell", "listFillRange",
                                                "activeCell", "topLeftCell"};
constexpr std::string_view reference_elements[] = {"sqref", "f", "formula", "formula1", "formula2"};

// Every reference-bearing name in a piece of markup: attributes of no namespace by name, elements
// as "<local>".
std::set<std::string> references_in(std::string_view xml) {
  std::set<std::string> out;
  xml::Reader reader(xml);
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return out;
    if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
    const auto [prefix, local] = xml::NsScope::split(e.name);
    for (std::string_view n : reference_elements)
      if (local == n && e.kind == xml::Tok::Start) out.insert("<" + std::string(n) + ">");
    xml::AttrScan attrs(e.body);
    xml::RawAttr a;
    for (auto step = attrs.next(a); step != xml::AttrScan::Step::Done; step = attrs.next(a))
      if (step == xml::AttrScan::Step::Attr)
        for (std::string_view n : reference_attrs)
          if (a.qname == n) out.insert(std::string(n));
  }
}

// The markup a kept field holds, whichever form it takes: text as written, slotted text, an
// optional or a list of either, a part's bytes (those of an XML part), an element of a record.
using Texts = std::vector<std::string_view>;
void texts(Texts& out, const std::string& s) { out.push_back(s); }
void texts(Texts& out, const KeptText& t) { out.push_back(t.markup()); }
void texts(Texts& out, const KeptPart& p) {
  if (p.bytes && p.content_type.find("xml") != std::string::npos) out.push_back(*p.bytes);
}
void texts(Texts& out, const KeptTableStyles& t) { out.push_back(t.element); }
void texts(Texts& out, const KeptBookViews& v) { out.push_back(v.element); }
template <class T>
void texts(Texts& out, const std::optional<T>& o) {
  if (o) texts(out, *o);
}
template <class T>
void texts(Texts& out, const std::vector<T>& v) {
  for (const T& x : v) texts(out, x);
}

// Where the markup of a declared field of kept content lies when the field is not a declared list
// (`KeptSlotDecl::list`): fields held as written, which name cells another row carries or none.
// A field once declared with a list comes through it, and its line here is passed over.
struct Single {
  std::string_view field;
  void (*of)(const KeptContent&, Texts&);
};
constexpr Single singles[] = {
    {"KeptCells::extensions", [](const KeptContent& k, Texts& out) { texts(out, k.cells.extensions); }},
    {"KeptCells::extension_rules", [](const KeptContent& k, Texts& out) { texts(out, k.cells.extension_rules); }},
    {"KeptCells::validations", [](const KeptContent& k, Texts& out) { texts(out, k.cells.validations); }},
    {"KeptCells::extension_validations",
     [](const KeptContent& k, Texts& out) { texts(out, k.cells.extension_validations); }},
    {"KeptCells::custom_views", [](const KeptContent& k, Texts& out) { texts(out, k.cells.custom_views); }},
    {"KeptCells::settings", [](const KeptContent& k, Texts& out) { texts(out, k.cells.settings); }},
    {"KeptContent::ole_objects", [](const KeptContent& k, Texts& out) { texts(out, k.ole_objects); }},
    {"KeptContent::controls", [](const KeptContent& k, Texts& out) { texts(out, k.controls); }},
    {"KeptContent::outline_pr", [](const KeptContent& k, Texts& out) { texts(out, k.outline_pr); }},
    {"KeptContent::vml", [](const KeptContent& k, Texts& out) { texts(out, k.vml); }},
    {"KeptContent::scenarios", [](const KeptContent& k, Texts& out) { texts(out, k.scenarios); }},
    {"KeptContent::data_consolidate", [](const KeptContent& k, Texts& out) { texts(out, k.data_consolidate); }},
    {"KeptContent::cell_watches", [](const KeptContent& k, Texts& out) { texts(out, k.cell_watches); }},
    {"KeptContent::external_references", [](const KeptContent& k, Texts& out) { texts(out, k.external_references); }},
    {"KeptContent::table_styles", [](const KeptContent& k, Texts& out) { texts(out, k.table_styles); }},
    {"KeptContent::custom_views", [](const KeptContent& k, Texts& out) { texts(out, k.custom_views); }},
    {"KeptContent::book_extensions", [](const KeptContent& k, Texts& out) { texts(out, k.book_extensions); }},
    {"KeptContent::book_settings", [](const KeptContent& k, Texts& out) { texts(out, k.book_settings); }},
    {"KeptContent::styles_extensions", [](const KeptContent& k, Texts& out) { texts(out, k.styles_extensions); }},
    {"KeptContent::parts", [](const KeptContent& k, Texts& out) { texts(out, k.parts); }},
};

// Where the markup of a declared field of a type kept items are made of lies in a workbook read:
// the drawing elements as read (shapes, pictures, objects the model has no record for) and the
// sparkline groups as read.
struct OfBook {
  std::string_view field;
  void (*of)(const Workbook&, Texts&);
};
constexpr OfBook of_book[] = {
    {"DrawnAsRead::xml",
     [](const Workbook& wb, Texts& out) {
       for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
         const Sheet& sh = wb.sheet(i);
         for (const Shape& s : sh.shapes)
           if (const auto read = s.kept.against(s)) texts(out, read.markup->xml);
         for (const Image& img : sh.images)
           if (const auto read = img.kept.against(img)) texts(out, read.markup->element.xml);
         for (const KeptDrawingObject& k : sh.kept_drawing) texts(out, k.element.xml);
       }
     }},
    {"SparklineGroupAsRead::xml",
     [](const Workbook& wb, Texts& out) {
       for (std::size_t i = 0; i < wb.sheets.size(); ++i)
         for (const Sparkline& s : wb.sheet(i).sparklines)
           if (const auto read = s.kept.against(s.look()); read && *read.markup) texts(out, (*read.markup)->xml);
     }},
};

// The markup of every declared field a workbook read holds, by the field's declared name: each
// declared list of each kept content through `list`, the other fields where they lie.
std::vector<std::pair<std::string, std::string_view>> markup_of(const Workbook& wb) {
  std::vector<const KeptContent*> owners;
  if (wb.kept) owners.push_back(wb.kept.get());
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (wb.sheet(i).kept) owners.push_back(wb.sheet(i).kept.get());
  std::vector<std::pair<std::string, std::string_view>> out;
  for (const KeptSlotDecl& d : kept_slot_decls()) {
    Texts found;
    if (d.list) {
      for (const KeptContent* k : owners) texts(found, *d.list(const_cast<KeptContent&>(*k)));
    } else {
      for (const Single& s : singles)
        if (s.field == d.field)
          for (const KeptContent* k : owners) s.of(*k, found);
      for (const OfBook& b : of_book)
        if (b.field == d.field) b.of(wb, found);
    }
    for (const std::string_view t : found) out.emplace_back(d.field, t);
  }
  return out;
}

// Each item of slotted markup a workbook read holds, by its field: the declared lists of its kept
// content, its shapes' and drawing objects' elements, its sparkline groups.
std::vector<std::pair<std::string_view, const KeptText*>> slotted_of(const Workbook& wb) {
  std::vector<std::pair<std::string_view, const KeptText*>> out;
  std::vector<const KeptContent*> owners;
  if (wb.kept) owners.push_back(wb.kept.get());
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    const Sheet& sh = wb.sheet(i);
    if (sh.kept) owners.push_back(sh.kept.get());
    for (const Shape& s : sh.shapes)
      if (const auto read = s.kept.against(s)) out.emplace_back("DrawnAsRead::xml", &read.markup->xml);
    for (const KeptDrawingObject& k : sh.kept_drawing) out.emplace_back("DrawnAsRead::xml", &k.element.xml);
    for (const Sparkline& s : sh.sparklines)
      if (const auto read = s.kept.against(s.look()); read && *read.markup)
        out.emplace_back("SparklineGroupAsRead::xml", &(*read.markup)->xml);
  }
  for (const KeptSlotDecl& d : kept_slot_decls())
    if (d.list)
      for (const KeptContent* k : owners)
        for (const KeptText& t : *d.list(const_cast<KeptContent&>(*k))) out.emplace_back(d.field, &t);
  for (const KeptContent* k : owners)
    for (const KeptText& t : k->book_settings) out.emplace_back("KeptContent::book_settings", &t);
  return out;
}

// Every field declared with slots is reached by the check over files: a list through `list`, a
// field elsewhere by where it lies, so that a slot declared is a slot checked.
TEST(KeptSlots, EveryDeclaredSlotIsReachedByTheCheckOverFiles) {
  for (const KeptSlotDecl& d : kept_slot_decls()) {
    if (d.rules.empty() || d.list) continue;
    bool reached = false;
    for (const Single& s : singles) reached |= s.field == d.field;
    for (const OfBook& b : of_book) reached |= b.field == d.field;
    EXPECT_TRUE(reached) << d.field << " declares slots but the check over files does not read it: declare its "
                         << "list (KeptSlotDecl::list), or say here where it lies";
  }
  // And nothing here names a field no longer declared.
  for (const std::string_view field : [] {
         std::vector<std::string_view> all;
         for (const Single& s : singles) all.push_back(s.field);
         for (const OfBook& b : of_book) all.push_back(b.field);
         return all;
       }()) {
    bool declared = false;
    for (const KeptSlotDecl& d : kept_slot_decls()) declared |= d.field == field;
    EXPECT_TRUE(declared) << field;
  }
}

std::set<std::string> declared_names(const KeptSlotDecl& d) {
  std::set<std::string> out;
  for (const SlotRule& r : d.rules) out.insert(r.ns.empty() ? std::string(r.name) : "<" + std::string(r.name) + ">");
  std::istringstream words{std::string(d.carried_elsewhere)};
  for (std::string w; words >> w;) out.insert(w);
  return out;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Kept content read from files holds no reference a kept field has not declared: a reader that
// starts keeping an element naming cells declares it as a slot, so that edits carry it, or says
// which row carries it.
TEST(KeptSlots, KeptMarkupHoldsNoUndeclaredReference) {
  const std::filesystem::path corpus(QV_CORPUS_DIR);
  std::vector<std::filesystem::path> files;
  for (const char* dir : {"keep-6", "keep-7", "saves-7"}) {
    const std::filesystem::path fixtures = corpus.parent_path() / "fixtures" / dir;
    if (std::filesystem::is_directory(fixtures))
      for (const auto& e : std::filesystem::directory_iterator(fixtures))
        if (e.path().extension() == ".xlsx") files.push_back(e.path());
  }
  for (const char* rel : {"poi/test-data/integration/stress002.xlsx", "poi/test-data/spreadsheet/55850.xlsx",
                          "poi/test-data/spreadsheet/57828.xlsx",
                          "libreoffice_test-files/ooxml-strict/calc/templates/scenario.xlsx",
                          "PhpSpreadsheet/tests/data/Reader/XLSX/ignoreerror.xlsx"})
    if (std::filesystem::exists(corpus / rel)) files.push_back(corpus / rel);
  if (files.empty()) QV_CORPUS_MISSING("no fixtures of kept content");
  std::set<std::string> seen;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    auto read = read_xlsx(read_file(path));
    ASSERT_TRUE(read) << path;
    const Workbook& wb = read->first;
    // Slotted markup holds the slots its field's rules find in it from the time it is read.
    for (const auto& [field, item] : slotted_of(wb)) {
      std::vector<std::string> now;
      for (const KeptSlot& s : item->slots()) now.emplace_back(item->value(s));
      // A list of cells is read by its own finder, which leaves a consolidation source in another
      // workbook without slots.
      const std::string markup(item->markup());
      const KeptText found = kept::cell_list_field(kept::list_element(markup)) == field
                                 ? kept::cell_list_with_slots(markup)
                                 : kept::with_slots_of(markup, field);
      EXPECT_EQ(now, values_of(found)) << field;
    }
    for (const auto& [field, text] : markup_of(wb)) {
      seen.insert(field);
      const KeptSlotDecl* decl = nullptr;
      for (const KeptSlotDecl& d : kept_slot_decls())
        if (d.field == field) decl = &d;
      ASSERT_NE(decl, nullptr) << field << " has no declaration of its slots (model/kept_content/decls.cpp)";
      const std::set<std::string> declared = declared_names(*decl);
      for (const std::string& name : references_in(text))
        EXPECT_TRUE(declared.contains(name))
            << field << " holds `" << name << "`, which names cells, but declares it neither as a slot nor as "
            << "carried elsewhere (model/kept_content/decls.cpp): make it a slot so that edits carry it";
    }
  }
  // The check reaches markup of every form: lists of kept content, its single fields, and the
  // elements kept items hold (a shape's linked text and a sparkline group's date axis are in keep-7).
  if (std::filesystem::is_directory(corpus.parent_path() / "fixtures" / "keep-7"))
    for (const char* field : {"KeptCells::ignored_errors", "KeptContent::book_settings", "KeptContent::parts",
                              "DrawnAsRead::xml", "SparklineGroupAsRead::xml"})
      EXPECT_TRUE(seen.contains(field)) << field;
}

}  // namespace
}  // namespace quorvane::test
