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
#include "formats/xlsx/kept/kept_slots.h"
#include "formats/xlsx/xlsx_read.h"
#include "model/kept_content/content.h"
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

// The markup of each field of kept content, by the field's declared name.
std::vector<std::pair<std::string, std::string_view>> markup_of(const KeptContent& k) {
  std::vector<std::pair<std::string, std::string_view>> out;
  const auto add = [&](const char* field, std::string_view text) { out.emplace_back(field, text); };
  for (const KeptText& t : k.cells.ignored_errors) add("KeptCells::ignored_errors", t.markup());
  for (const std::string& t : k.cells.extensions) add("KeptCells::extensions", t);
  for (const std::string& t : k.cells.extension_rules) add("KeptCells::extension_rules", t);
  for (const std::string& t : k.cells.validations) add("KeptCells::validations", t);
  for (const std::string& t : k.cells.extension_validations) add("KeptCells::extension_validations", t);
  for (const std::string& t : k.cells.custom_views) add("KeptCells::custom_views", t);
  for (const KeptText& t : k.scenarios) add("KeptContent::scenarios", t.markup());
  for (const KeptText& t : k.data_consolidate) add("KeptContent::data_consolidate", t.markup());
  for (const KeptText& t : k.cell_watches) add("KeptContent::cell_watches", t.markup());
  if (k.ole_objects) add("KeptContent::ole_objects", *k.ole_objects);
  if (k.controls) add("KeptContent::controls", *k.controls);
  if (k.outline_pr) add("KeptContent::outline_pr", *k.outline_pr);
  if (k.vml && k.vml->bytes) add("KeptContent::vml", *k.vml->bytes);
  if (k.external_references) add("KeptContent::external_references", *k.external_references);
  if (k.table_styles) add("KeptContent::table_styles", k.table_styles->element);
  if (k.custom_views) add("KeptContent::custom_views", k.custom_views->element);
  for (const std::string& t : k.book_extensions) add("KeptContent::book_extensions", t);
  for (const std::string& t : k.book_settings) add("KeptContent::book_settings", t);
  for (const std::string& t : k.styles_extensions) add("KeptContent::styles_extensions", t);
  for (const KeptPart& p : k.parts)
    if (p.bytes && p.content_type.find("xml") != std::string::npos) add("KeptContent::parts", *p.bytes);
  return out;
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
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    auto read = read_xlsx(read_file(path));
    ASSERT_TRUE(read) << path;
    const Workbook& wb = read->first;
    std::vector<const KeptContent*> owners;
    if (wb.kept) owners.push_back(wb.kept.get());
    for (std::size_t i = 0; i < wb.sheets.size(); ++i)
      if (wb.sheet(i).kept) owners.push_back(wb.sheet(i).kept.get());
    for (const KeptContent* k : owners)
      for (const auto& [field, text] : markup_of(*k)) {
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
}

}  // namespace
}  // namespace quorvane::test
