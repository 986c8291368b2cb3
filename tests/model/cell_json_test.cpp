// JSON form of cells, cell stores, cell pictures and per-cell maps, with hostile inputs.
#include "model/cell_json.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Pretty layout adds line breaks and indentation, so RoundTrip, which reads this text back, also
// covers white space between tokens.
std::string pretty(const CellStore& s) {
  JsonWriter w(JsonWriter::Layout::Pretty);
  write_json(w, s);
  return w.take();
}

// Parses one T and then calls finish on the reader. A failure of either step comes back as its
// bare message, so the tests can compare exact wording. T must be default-constructible, because
// reading fills an existing object.
template <class T>
Result<T, std::string> read(std::string_view text) {
  JsonReader r(text);
  T out{};
  if (auto st = read_json(r, out); !st) return Err{st.error().message};
  if (auto st = r.finish(); !st) return Err{st.error().message};
  return out;
}

TEST(CellStoreJson, EmptyStore) {
  JsonWriter w;
  write_json(w, CellStore());
  EXPECT_EQ(w.text(), R"({"bands":{},"len":0})");
  auto back = read<CellStore>(w.text());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->empty());
}

TEST(CellStoreJson, BandAndRowKeys) {
  CellStore s;
  // Bands are 64 rows deep: 130 / 64 = 2, so the cell lands in band 2. The row key stays the
  // zero-based sheet row 130, not the offset 2 within the band.
  s.set(130, 2, Cell(Value::number(1)));  // C131
  EXPECT_EQ(pretty(s), R"({
  "bands": {
    "2": {
      "rows": {
        "130": {
          "2": {
            "value": {
              "t": "Number",
              "v": 1.0
            },
            "formula": null,
            "style": 0
          }
        }
      }
    }
  },
  "len": 1
})");
  // Rows 63 and 64 sit on either side of a band boundary, the last row of band 0 and the first of
  // band 1.
  CellStore t;
  t.set(63, 0, Cell(Value::text("a")));
  t.set(64, 0, Cell(Value::text("b")));
  // Column 10 is set before column 9, and as text "10" would also sort before "9". The order
  // checked below therefore holds only if columns are written in numeric order.
  t.set(64, 10, Cell(Value::text("c")));
  t.set(64, 9, Cell(Value::text("d")));
  JsonWriter w;
  write_json(w, t);
  EXPECT_NE(w.text().find(R"("bands":{"0":{"rows":{"63":)"), std::string::npos) << w.text();
  EXPECT_NE(w.text().find(R"("1":{"rows":{"64":{"0":)"), std::string::npos) << w.text();
  EXPECT_LT(w.text().find(R"("9":)"), w.text().find(R"("10":)"));
}

TEST(CellStoreJson, RoundTrip) {
  CellStore s;
  s.set(0, 0, Cell(Value::number(0.1)));
  s.set(0, 5, Cell(Value::text("x\"y"), 3));
  s.set(70, 1, Cell(Value::error(CellError::Div0)));
  s.set(70, 2, Cell(Value(), 9));
  Formula f("=SUM(A1:B2)");
  // The array range and the array value are separate fields of the cell, so each must survive on
  // its own. The value also holds a blank element.
  f.array = RangeRef(70, 3, 71, 4);
  Cell fc = Cell::with_formula(f);
  fc.value = Value::array(*Array::create(1, 2, {Value::boolean(true), Value()}));
  s.set(70, 3, fc);
  // The last cell of the sheet carries an unfinished formula. Only its text is stored, so it has
  // to come back unchanged even though it is not a complete expression.
  s.set(CellRef::max_row, CellRef::max_col, Cell::with_formula(Formula("=1+")));
  auto back = read<CellStore>(pretty(s));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->len(), s.len());
  auto a = s.iter(), b = back->iter();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].first.a1());
    EXPECT_EQ(a[i].first, b[i].first);
    const Cell &x = *a[i].second, &y = *b[i].second;
    EXPECT_EQ(x.value, y.value);
    EXPECT_EQ(x.style, y.style);
    // ASSERT rather than EXPECT, since both formulas are dereferenced next.
    ASSERT_EQ(bool(x.formula), bool(y.formula));
    if (x.formula) {
      EXPECT_EQ(x.formula->text(), y.formula->text());
      EXPECT_EQ(x.formula->array, y.formula->array);
      EXPECT_FALSE(y.formula->has_tree());  // trees are never written
    }
  }
}

TEST(CellJson, OptionalAndRequiredKeys) {
  // An unknown key is skipped together with its nested value, and an absent formula reads as none.
  auto c = read<Cell>(R"({"value":{"t":"Empty"},"style":4,"extra":[1,{"a":2}]})");
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(c->formula);
  EXPECT_EQ(c->style, 4u);
  auto f = read<Cell>(R"({"value":{"t":"Number","v":2},"formula":{"text":"1+1"},"style":0})");
  ASSERT_TRUE(f) << f.error();
  ASSERT_TRUE(f->formula);
  EXPECT_EQ(f->formula->text(), "1+1");
  EXPECT_FALSE(f->formula->array);
  // Structs may also be given as arrays, with fields by position: value, formula, style for the
  // cell, and text, array for the formula.
  auto arr = read<Cell>(R"([{"t":"Bool","v":true},["A1",{"start":{"row":2,"col":2},"end":{"row":0,"col":0}}],1])");
  ASSERT_TRUE(arr) << arr.error();
  EXPECT_EQ(arr->formula->array, RangeRef(0, 0, 2, 2));  // corners normalised

  struct Case { std::string_view json, message; };
  // Rows are zero-based in JSON but one-based in messages: row 1048576 is one past the last row
  // and is reported as A1048577.
  const Case cases[] = {
      {R"({"value":{"t":"Empty"}})", "missing field `style`"},
      {R"({"style":0})", "missing field `value`"},
      {R"({"value":{"t":"Empty"},"formula":{"array":null},"style":0})", "missing field `text`"},
      {R"({"value":{"t":"Empty"},"style":0,"style":1})", "duplicate field `style`"},
      {R"({"value":{"t":"Empty"},"style":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"value":{"t":"Empty"},"formula":{"text":"1","array":{"start":{"row":0,"col":0},"end":{"row":1048576,"col":0}}},"style":0})",
       "array range A1:A1048577 is outside the sheet"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.json);
    auto r = read<Cell>(k.json);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), k.message);
  }
}

TEST(CellStoreJson, HostileInputsAreRefused) {
  const std::string cell = R"({"value":{"t":"Number","v":1},"style":0})";
  // Wraps a bands object into a whole store, so each case spells out only the part that is wrong.
  auto store = [&](std::string bands, std::string len = "1") { return R"({"bands":)" + bands + R"(,"len":)" + len + "}"; };
  struct Case { std::string json; std::string_view message; };
  // Keys are compared as numbers, not text: "2" and "02" name the same column, hence duplicate C2.
  // Row 64 belongs to band 64 / 64 = 1. Row 1048576 would fall in band 16384, yet under band 16383
  // the sheet limit is what gets reported, so that check comes before band membership. 4294967296
  // is 2^32, one more than a u32 holds.
  const Case cases[] = {
      {store(R"({"0":{"rows":{"64":{"0":)" + cell + "}}}}"), "row 64 does not belong to band 0"},
      {store(R"({"16383":{"rows":{"1048576":{"0":)" + cell + "}}}}"), "row 1048576 is outside the sheet"},
      {store(R"({"16384":{"rows":{}}})"), "band 16384 is outside the sheet"},
      {store(R"({"0":{"rows":{"1":{"16384":)" + cell + "}}}}"), "column 16384 is outside the sheet"},
      {store(R"({"0":{"rows":{"1":{"2":)" + cell + R"(,"02":)" + cell + "}}}}"), "duplicate cell `C2`"},
      {store(R"({"0":{"rows":{"1":{"2":)" + cell + R"(},"1":{"3":)" + cell + "}}}}"), "duplicate row `1`"},
      {store(R"({"0":{"rows":{}},"0":{"rows":{}}})"), "duplicate band `0`"},
      {store(R"({"x":{"rows":{}}})"), "invalid number key `x`"},
      {store(R"({"-1":{"rows":{}}})"), "invalid number key `-1`"},
      {store(R"({"4294967296":{"rows":{}}})"), "invalid number key `4294967296`"},
      {store(R"({"0":{}})"), "missing field `rows`"},
      {R"({"bands":{}})", "missing field `len`"},
      {store(R"({"0":{"rows":{"1":{"2":{"value":{"t":"Array","v":{"rows":2,"cols":2,"data":[]}},"style":0}}}}})"),
       "invalid value: an array of 2 rows and 2 columns holding 0 values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = read<CellStore>(c.json);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(CellStoreJson, CountAndBlankCellsComeFromTheCellsRead) {
  // The stated len of 99 is ignored in favour of the count of cells kept. The blank cell with
  // style 0 is dropped, and band 0, whose only row is empty, leaves no band behind. Bands may also
  // arrive out of order.
  std::string json = R"({"bands":{"1":{"rows":{"70":{"3":{"value":{"t":"Number","v":1},"style":0},)"
                     R"("1":{"value":{"t":"Empty"},"style":0}}}},"0":{"rows":{"5":{}}}},"len":99})";
  auto s = read<CellStore>(json);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->len(), 1u);
  ASSERT_TRUE(s->get(70, 3));
  EXPECT_EQ(s->get(70, 1), nullptr);
  EXPECT_EQ(s->bands().size(), 1u);
}

TEST(CellPicturesJson, PairsInRowMajorOrderAndLastWins) {
  CellPictures pics;
  // Inserted before the picture in row 0, but written after it. The bytes 1, 2, 3 encode to
  // "AQID".
  pics[CellRef{2, 0}] = std::make_shared<const CellPicture>(CellPicture{{1, 2, 3}, "image/png", "dot"});
  pics[CellRef{0, 5}] = std::make_shared<const CellPicture>(CellPicture{{}, "image/jpeg", ""});
  JsonWriter w;
  write_cell_pictures(w, pics);
  EXPECT_EQ(w.text(), R"([[{"row":0,"col":5},{"data":"","mime":"image/jpeg","alt":""}],)"
                      R"([{"row":2,"col":0},{"data":"AQID","mime":"image/png","alt":"dot"}]])");
  JsonReader r(w.text());
  CellPictures back;
  ASSERT_TRUE(read_cell_pictures(r, back));
  ASSERT_EQ(back.size(), 2u);
  // Compares the pictures themselves, because reading makes new objects and the shared pointers
  // would differ.
  EXPECT_EQ(*back.at(CellRef{2, 0}), *pics.at(CellRef{2, 0}));

  // A repeated cell is accepted here and the later pair replaces the earlier, unlike in a cell
  // store, where a duplicate is an error.
  JsonReader twice(R"([[{"row":1,"col":1},{"data":"","mime":"a","alt":"first"}],)"
                   R"([{"row":1,"col":1},{"data":"","mime":"a","alt":"second"}]])");
  ASSERT_TRUE(read_cell_pictures(twice, back));
  EXPECT_EQ(back.at(CellRef{1, 1})->alt, "second");

  JsonReader bad(R"([[{"row":1,"col":1},{"data":"!!","mime":"a","alt":""}]])");
  auto st = read_cell_pictures(bad, back);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "invalid base64");
}

TEST(CellMap, KeysAreA1Text) {
  // Column 27 is AB, since 0 to 25 are A to Z and 26 is AA. Keys follow row order, so AB1 comes
  // before B3.
  std::map<CellRef, std::string> m{{CellRef{2, 1}, "x"}, {CellRef{0, 27}, "y"}};
  JsonWriter w;
  cellmap::serialize(w, m);
  EXPECT_EQ(w.text(), R"({"AB1":"y","B3":"x"})");

  // Letter case and $ marks do not distinguish cells, so three keys give two entries. "b3" wins
  // although it stands first in the text, so document order does not decide.
  JsonReader r(R"({"b3":"lower","B3":"upper","$C$4":"abs"})");
  std::map<CellRef, std::string> back;
  ASSERT_TRUE(cellmap::deserialize(r, back));
  EXPECT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at(CellRef{2, 1}), "lower");  // "b3" sorts after "B3" and wins
  EXPECT_EQ(back.at(CellRef{3, 2}), "abs");

  // Each key just misses being one cell on the sheet: A1 rows start at 1, XFE is column 16384 and
  // row 1048577 is index 1048576, both one past the end, and a range or a trailing space is not
  // trimmed down to a cell.
  for (std::string_view key : {"A0", "B3 ", "XFE1", "A1048577", "", "A1:B2"}) {
    SCOPED_TRACE(key);
    std::string json = "{\"" + std::string(key) + "\":\"v\"}";
    JsonReader bad(json);
    auto st = cellmap::deserialize(bad, back);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message, "invalid cell reference `" + std::string(key) + "`");
  }
}

}  // namespace
}  // namespace quorvane
