// Parts read in pieces: the XML built from pieces equals the XML built whole, and a streamed part
// fails exactly as a whole read of it fails, while refusing large parts early.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/package/zip.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::string build(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipOut z;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(z.add(name, bytes));
  auto out = z.finish();
  EXPECT_TRUE(out);
  return out ? *out : std::string();
}

void wr32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

std::size_t central_record(const std::string& zip, const std::string& name) {
  std::size_t at = 0;
  while ((at = zip.find("PK\x01\x02", at)) != std::string::npos) {
    const std::size_t len = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
    if (zip.compare(at + 46, len, name) == 0) return at;
    ++at;
  }
  ADD_FAILURE() << "no central record for " << name;
  return 0;
}

std::string show(const El& e) {
  std::string s = "<" + e.name;
  for (const auto& [k, v] : e.attrs) s += " " + k + "=[" + v + "]";
  s += ">" + e.text;
  for (const El& c : e.children) s += show(c);
  return s + "</>";
}

// The document parsed whole and parsed from pieces of `step` bytes, with the streamed "r"
// elements collected: the trees, the streamed items and the errors must be the same.
std::string parse_shown(std::string_view doc, std::size_t step) {
  static constexpr std::string_view names[] = {"r"};
  std::string items;
  const xml::OnElement on = [&](El e) -> Result<void, IoError> {
    items += show(e);
    return {};
  };
  Result<El, IoError> tree = Err{IoError::xml("")};
  if (step == 0) {
    tree = xml::parse_streaming(doc, names, on);
  } else {
    std::size_t at = 0;
    const xml::Refill refill = [&](std::string& out, std::size_t want) -> Result<bool, IoError> {
      EXPECT_GE(want, 1u);
      const std::size_t n = std::min(step, doc.size() - at);
      out.append(doc.substr(at, n));
      at += n;
      return n != 0;
    };
    tree = xml::parse_streaming(refill, names, on);
  }
  return items + " | " + (tree ? show(*tree) : "error: " + tree.error().text());
}

TEST(PartStream, XmlFromPiecesEqualsXmlWhole) {
  const std::string docs[] = {
      "<a x='1' y=\"&amp;&#65;\"><r n='1'>one &lt; two &unknown; &amp</r><r/>tail<![CDATA[<c>]]><!-- c --><?pi x?></a>",
      "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE a [<!ENTITY e 'x'>]><a><r>caf\xC3\xA9 \xE2\x82\xAC</r></a>",
      std::string("\xFF\xFE<\0a\0>\0<\0r\0>\0x\0<\0/\0r\0>\0<\0/\0a\0>\0", 22),
      "<a><r>" + std::string(3000, 'x') + "</r><r b='" + std::string(700, 'y') + "'/></a>",
      "<a><r>cut",
      "<a><r>1</r><!-- never closed",
      "<a><r>1</r><!x></a>",
      "<a><r>1</r>< ></a>",
      "<a><r>\xC3</r></a>",
      "",
  };
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc);
    const std::string whole = parse_shown(doc, 0);
    for (const std::size_t step : {1, 2, 3, 5, 64, 100000}) {
      SCOPED_TRACE(step);
      EXPECT_EQ(parse_shown(doc, step), whole);
    }
  }
}

// Names, texts and children; attributes are compared through the accessors (show_attrs).
std::string show_plain(const El& e) {
  std::string s = "<" + e.name + ">" + e.text;
  for (const El& c : e.children) s += show_plain(c);
  return s + "</>";
}

std::string show_node(const xml::Node& e) {
  std::string s = "<" + std::string(e.name()) + ">" + std::string(e.text());
  for (xml::Node c = e.first_child(); c; c = c.next_sibling()) s += show_node(c);
  return s + "</>";
}

std::string show_attrs(const El& e, std::span<const std::string_view> keys) {
  std::string s;
  for (const auto k : keys) s += std::string(k) + "=" + std::string(e.attr(k).value_or("-")) + ";";
  for (const El& c : e.children) s += show_attrs(c, keys);
  return s;
}

std::string show_attrs(const xml::Node& e, std::span<const std::string_view> keys) {
  std::string s;
  for (const auto k : keys) s += std::string(k) + "=" + std::string(e.attr(k).value_or("-")) + ";";
  for (xml::Node c = e.first_child(); c; c = c.next_sibling()) s += show_attrs(c, keys);
  return s;
}

// Streamed elements built as pooled nodes hold what the El trees hold, and the parse ends the
// same way, whatever the pieces.
TEST(PartStream, NodesEqualElements) {
  static constexpr std::string_view names[] = {"r"};
  static constexpr std::string_view keys[] = {"n", "x", "b", "t"};
  const std::string docs[] = {
      "<a x='1'><r n='1' x='&amp;&#65;' n='2'>one &lt; two &unknown; &amp<t>in</t>more</r><r/>tail</a>",
      "<a><r n='1'><r n='2'>inner<q/></r>outer<q b='\t'>x<![CDATA[<c>]]></q></r><z/><r n='3'/></a>",
      "<p:a xmlns:p='u'><p:r xmlns:q='v' q:n='7' t=\"s\"><p:v>1</p:v></p:r></p:a>",
      "<a><r>caf\xC3\xA9\r\nx</r><r>\xC3</r></a>",
      "<a><r><v>1</v><v>2</v>",
      "<a><r>1</r>< ></a>",
  };
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc);
    for (const std::size_t step : {1, 3, 100000}) {
      SCOPED_TRACE(step);
      std::string from_els, from_nodes;
      auto refill_of = [&doc, step](std::size_t& at) {
        return xml::Refill([&doc, step, &at](std::string& out, std::size_t) -> Result<bool, IoError> {
          const std::size_t n = std::min(step, doc.size() - at);
          out.append(doc.substr(at, n));
          at += n;
          return n != 0;
        });
      };
      std::size_t at1 = 0, at2 = 0;
      auto t1 = xml::parse_streaming(refill_of(at1), names, [&](El e) -> Result<void, IoError> {
        from_els += show_plain(e) + show_attrs(e, keys);
        return {};
      });
      auto t2 = xml::parse_streaming_nodes(refill_of(at2), names, [&](const xml::Node& e) -> Result<void, IoError> {
        from_nodes += show_node(e) + show_attrs(e, keys);
        return {};
      });
      EXPECT_EQ(from_nodes, from_els);
      ASSERT_EQ(t1.has_value(), t2.has_value());
      if (t1) {
        EXPECT_EQ(show(*t2), show(*t1));
      } else {
        EXPECT_EQ(t2.error().text(), t1.error().text());
      }
    }
  }
}

// The outcome of reading a part whole, and of streaming it in small pieces and finishing.
struct Outcome {
  std::string bytes_or_error;
  std::uint64_t total;
};

Outcome whole(const std::string& zip, const std::string& name, std::uint64_t limit) {
  auto pkg = Package::open(zip);
  EXPECT_TRUE(pkg);
  auto r = pkg->read_limited(name, limit);
  return {r ? (*r ? **r : "<missing>") : "error: " + r.error().text(), pkg->total()};
}

// With `items`, the part is read as a stream of items under a cap of `limit` (and its bytes are
// counted apart from those of whole reads).
Outcome streamed(const std::string& zip, const std::string& name, std::uint64_t limit, bool stop_early,
                 bool items = false) {
  auto pkg = items ? Package::open(zip, limit) : Package::open(zip);
  EXPECT_TRUE(pkg);
  const auto counted = [&] {
    EXPECT_EQ(items ? pkg->total() : pkg->streamed(), 0u);
    return items ? pkg->streamed() : pkg->total();
  };
  auto s = items ? pkg->stream_items(name) : pkg->stream(name, limit);
  if (!s) return {"error: " + s.error().text(), counted()};
  if (!*s) return {"<missing>", counted()};
  std::string got;
  for (;;) {
    if (stop_early && got.size() >= 5) break;
    auto more = (*s)->more(got, 7);
    if (!more) return {"error: " + more.error().text(), counted()};
    if (!*more) break;
  }
  auto end = (*s)->finish();
  if (!end) return {"error: " + end.error().text(), counted()};
  return {stop_early ? whole(zip, name, limit).bytes_or_error : got, counted()};
}

TEST(PartStream, FailsAsAWholeReadFails) {
  const std::string text = "hello hello hello, a part of a package";
  const std::string honest = build({{"p.xml", text}});
  std::string lying_small = build({{"p.xml", std::string(120, 'b')}});
  wr32(lying_small, central_record(lying_small, "p.xml") + 24, 50);
  std::string lying_big = build({{"p.xml", std::string(120, 'b')}});
  wr32(lying_big, central_record(lying_big, "p.xml") + 24, 150);
  std::string bad_crc = honest;
  wr32(bad_crc, central_record(bad_crc, "p.xml") + 16, 12345);
  std::string over_cap = honest;
  wr32(over_cap, central_record(over_cap, "p.xml") + 24, 600'000'000);
  struct Case {
    const char* what;
    const std::string& zip;
    std::string name;
    std::uint64_t limit;
    // A stream of items that passes its declared size is refused at once, as too large for it.
    std::string as_items = "";
  } cases[] = {
      {"honest", honest, "p.xml", Package::max_part},
      {"missing", honest, "q.xml", Package::max_part},
      {"over its limit", honest, "p.xml", 10},
      {"declares less", lying_small, "p.xml", Package::max_part,
       "error: the file is too large: p.xml expands to more than 50 bytes"},
      {"declares less, over its limit", lying_small, "p.xml", 100,
       "error: the file is too large: p.xml expands to more than 50 bytes"},
      {"declares more", lying_big, "p.xml", Package::max_part},
      {"bad checksum", bad_crc, "p.xml", Package::max_part},
      {"declared over the cap", over_cap, "p.xml", Package::max_part},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome w = whole(c.zip, c.name, c.limit);
    for (const bool items : {false, true})
      for (const bool stop_early : {false, true}) {
        const Outcome s = streamed(c.zip, c.name, c.limit, stop_early, items);
        EXPECT_EQ(s.bytes_or_error, items && !c.as_items.empty() ? c.as_items : w.bytes_or_error);
        EXPECT_EQ(s.total, w.total);
      }
  }
}

// A one-entry raw DEFLATE stream of `size` zero bytes, made from a small buffer at level 1.
std::string deflated_zeros(std::uint64_t size) {
  const std::string zeros(1 << 20, '\0');
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  char buf[1 << 16];
  std::uint64_t left = size;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH || z.avail_out == 0) {
    if (z.avail_in == 0 && flush != Z_FINISH) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
      left -= n;
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = static_cast<uInt>(n);
      if (left == 0) flush = Z_FINISH;
    }
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    deflate(&z, flush);
    out.append(buf, sizeof buf - z.avail_out);
  }
  deflateEnd(&z);
  return out;
}

// An archive of entries that share one DEFLATE stream of `size` zeros, each declaring `declared`.
std::string zeros_zip(const std::vector<std::string>& names, std::uint64_t size, std::uint64_t declared) {
  const std::string packed = deflated_zeros(size);
  std::uint32_t crc = 0;
  const std::string zeros(1 << 20, '\0');
  for (std::uint64_t left = size; left > 0;) {
    const auto n = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
    crc = static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), n));
    left -= n;
  }
  auto le = [](std::string& s, std::uint64_t v, int n) {
    // Fields wider than the value (the central header's ten zero bytes) are padded with zeros.
    for (int i = 0; i < n; ++i) s += static_cast<char>(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
  };
  std::string zip, cd;
  for (const std::string& n : names) {
    const std::size_t offset = zip.size();
    for (std::string* s : {&zip, &cd}) {
      const bool central = s == &cd;
      le(*s, central ? 0x02014b50 : 0x04034b50, 4);
      if (central) le(*s, 20, 2);
      le(*s, 20, 2);
      le(*s, 0, 2);
      le(*s, 8, 2);
      le(*s, 0, 2);
      le(*s, 0x21, 2);
      le(*s, crc, 4);
      le(*s, packed.size(), 4);
      le(*s, declared, 4);
      le(*s, n.size(), 2);
      le(*s, 0, 2);
      if (central) {
        le(*s, 0, 10);
        le(*s, offset, 4);
      }
      *s += n;
    }
    zip += packed;
  }
  const std::size_t cd_offset = zip.size();
  zip += cd;
  le(zip, 0x06054b50, 4);
  le(zip, 0, 4);
  le(zip, names.size(), 2);
  le(zip, names.size(), 2);
  le(zip, cd.size(), 4);
  le(zip, cd_offset, 4);
  le(zip, 0, 2);
  return zip;
}

TEST(PartStream, BudgetCheckedBeforeParsing) {
  // The parts read as streams of items share a budget of their own, here lowered to 1 GiB.
  const std::uint64_t cap = std::uint64_t{1} << 30;
  const std::string over_text = "the file is too large: the sheet data expands to more than 1073741824 bytes";
  const std::uint64_t size = 400'000'000;
  const std::string honest = zeros_zip({"a.xml", "b.xml", "c.xml"}, size, size);
  auto pkg = Package::open(honest, cap);
  ASSERT_TRUE(pkg);
  EXPECT_TRUE(pkg->check_budget(std::vector<std::string>{"a.xml", "b.xml", "missing.xml"}));
  auto over = pkg->check_budget(std::vector<std::string>{"a.xml", "b.xml", "c.xml"});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), over_text);
  // A part named twice is read once.
  EXPECT_TRUE(pkg->check_budget(std::vector<std::string>{"a.xml", "a.xml", "b.xml"}));
  EXPECT_EQ(pkg->streamed(), 0u);

  // Declared sizes that add up but are false leave the decision to each part's own read.
  const std::string lying = zeros_zip({"a.xml", "b.xml", "c.xml"}, 1000, size);
  auto pkg2 = Package::open(lying, cap);
  ASSERT_TRUE(pkg2);
  EXPECT_TRUE(pkg2->check_budget(std::vector<std::string>{"a.xml", "b.xml", "c.xml"}));

  // A streamed part past the budget is refused as the check refuses it; whole reads keep their
  // own budget.
  for (const char* name : {"a.xml", "b.xml"}) {
    auto s = pkg->stream_items(name);
    ASSERT_TRUE(s && *s);
    ASSERT_TRUE((*s)->finish());
  }
  EXPECT_EQ(pkg->streamed(), 2 * size);
  EXPECT_EQ(pkg->total(), 0u);
  auto s = pkg->stream_items("c.xml");
  ASSERT_TRUE(s && *s);
  std::string got;
  auto more = (*s)->more(got, 1 << 20);
  ASSERT_TRUE(more);
  auto end = (*s)->finish();
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().text(), over_text);
  EXPECT_EQ(pkg->streamed(), 2 * size);
}

}  // namespace
}  // namespace quorvane
