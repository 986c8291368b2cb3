// Tokenizing and tree-building speed on a large worksheet part.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/package/xml.h"
#include "formats/package/xml_reader.h"
#include "formats/xlsx/cells/sheet_row_scan.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// About 64 MB of worksheet XML: numbers, shared strings, formulas, styled cells.
const std::string& sheet_xml() {
  // Built on the first call and shared by the benchmarks that use it. The size is tested between
  // rows, so the text passes 64,000,000 bytes by less than one row and the closing tags.
  static const std::string xml = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 1; s.size() < 64'000'000; ++r) {
      const std::string row = std::to_string(r);
      s += "<row r=\"" + row + "\" spans=\"1:6\">";
      s += "<c r=\"A" + row + "\"><v>" + std::to_string(r * 37 % 100000) + "</v></c>";
      s += "<c r=\"B" + row + "\" t=\"s\"><v>" + std::to_string(r % 500) + "</v></c>";
      // std::to_string prints a double with six decimals, so row 2 holds 0.250000 here.
      s += "<c r=\"C" + row + "\" s=\"3\"><v>" + std::to_string(r * 0.125) + "</v></c>";
      // The ampersand is escaped, so the formula text of each row carries an entity: row 2 reads
      // A2*2&amp;B2 with the cached value 4.
      s += "<c r=\"D" + row + "\"><f>A" + row + "*2&amp;B" + row + "</f><v>" + std::to_string(r * 2) + "</v></c>";
      s += "<c r=\"E" + row + "\" t=\"inlineStr\"><is><t>item " + row + "</t></is></c>";
      s += "<c r=\"F" + row + "\" t=\"b\"><v>1</v></c></row>";
    }
    s += "</sheetData></worksheet>";
    return s;
  }();
  return xml;
}

void BM_Tokenize(benchmark::State& state) {
  const std::string& xml = sheet_xml();
  std::size_t events = 0;
  for (auto _ : state) {
    xml::Reader r(xml);
    for (;;) {
      const xml::Event e = r.next();
      // An error ends the pass just as the end of the text does, so the loop stops on malformed
      // input too.
      if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) break;
      ++events;
    }
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  // `events` keeps growing over the passes, so dividing by their number gives the events of one
  // pass.
  state.counters["events"] = static_cast<double>(events / state.iterations());
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_TokenizeWithAttributes(benchmark::State& state) {
  const std::string& xml = sheet_xml();
  std::size_t attrs = 0;
  for (auto _ : state) {
    xml::Reader r(xml);
    for (;;) {
      const xml::Event e = r.next();
      if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) break;
      // Only start tags and empty-element tags carry attributes; texts and end tags are passed
      // over before a scan is set up.
      if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
      xml::AttrScan scan(e.body);
      xml::RawAttr a;
      while (scan.next(a) == xml::AttrScan::Step::Attr) ++attrs;
    }
    benchmark::DoNotOptimize(attrs);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_TokenizeWithAttributes)->Unit(benchmark::kMillisecond);

void BM_StreamRows(benchmark::State& state) {
  const std::string& xml = sheet_xml();
  const std::string_view names[] = {"row"};
  std::size_t rows = 0, cells = 0;
  for (auto _ : state) {
    rows = cells = 0;
    // The callback gets a finished row as a tree, so its direct children are the row's cells.
    auto root = xml::parse_streaming(xml, names, [&](El row) -> Result<void, IoError> {
      ++rows;
      cells += row.children.size();
      return {};
    });
    if (!root) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  // Rows are written with six cells each, so a lost or split cell shows up as a wrong total. The
  // counts are reset in each pass, and the check sees those of the last one.
  if (rows == 0 || cells != rows * 6) state.SkipWithError("wrong row or cell count");
}
BENCHMARK(BM_StreamRows)->Unit(benchmark::kMillisecond);

// About 64 MB of plain values as files write them: numbers, inline strings, booleans, styles.
const std::string& values_xml() {
  // Unlike sheet_xml, this text has no formulas, shared strings or entities, and the type n is
  // written out on the cells of columns A and B.
  static const std::string xml = [] {
    std::string s = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 1; s.size() < 64'000'000; ++r) {
      const std::string row = std::to_string(r);
      s += "<row r=\"" + row + "\" spans=\"1:6\">";
      s += "<c r=\"A" + row + "\" t=\"n\"><v>" + std::to_string(r * 37 % 100000) + "</v></c>";
      // Negative fractions: row 2 gives -2.25, and row 997 starts over with -0.25.
      s += "<c r=\"B" + row + "\" t=\"n\"><v>-" + std::to_string(r % 997) + ".25</v></c>";
      s += "<c r=\"C" + row + "\" s=\"3\"><v>" + std::to_string(r * 0.125) + "</v></c>";
      // Column D repeats 900 different texts, while column E has a new text in each row.
      s += "<c r=\"D" + row + "\" t=\"inlineStr\"><is><t>D" + std::to_string(r % 900) + "</t></is></c>";
      s += "<c r=\"E" + row + "\" t=\"inlineStr\"><is><t>item " + row + "</t></is></c>";
      s += "<c r=\"F" + row + "\" t=\"b\"><v>1</v></c></row>";
    }
    s += "</sheetData></worksheet>";
    return s;
  }();
  return xml;
}

// The worksheet's rows in 256 KiB pieces, as from an inflating part, through nodes or the scanner.
void stream_value_rows(benchmark::State& state, bool scan_rows) {
  const std::string& xml = values_xml();
  const std::string_view names[] = {"row"};
  std::size_t rows = 0, cells = 0;
  for (auto _ : state) {
    rows = cells = 0;
    std::size_t at = 0;
    // Hands over at most `want` bytes from `at` on. The last, shorter piece still returns true,
    // and false comes only on the call after it: 600 KiB asked for in pieces of 256 KiB gives 256,
    // 256 and 88, then false.
    const xml::Refill refill = [&](std::string& out, std::size_t want) -> Result<bool, IoError> {
      if (at >= xml.size()) return false;
      const std::size_t n = std::min(want, xml.size() - at);
      out.append(xml, at, n);
      at += n;
      return true;
    };
    const xml::OnNode on_node = [&](const xml::Node& row) -> Result<void, IoError> {
      ++rows;
      // Adds 1 for a cell with a value or an inline string and 0 for one with neither, so a cell
      // that lost its content makes the final count too low.
      for (xml::Node c = row.first_child(); c; c = c.next_sibling()) cells += read::cell_in(c).v || c.child("is");
      return {};
    };
    read::RowScan scan;
    // Tries to read one row straight from the raw text. Short and Declined take 0 bytes and count
    // nothing; only a row that was read adds to the totals. Both callbacks count into the same
    // variables, so a pass in which some rows come as nodes and others are scanned still adds up.
    const xml::OnRaw on_raw = [&](std::string_view rest) -> Result<xml::Taken, IoError> {
      const auto outcome = scan.scan(rest);
      if (outcome == read::RowScan::Outcome::Short) return xml::Taken{xml::Take::Short, 0};
      if (outcome == read::RowScan::Outcome::Declined) return xml::Taken{xml::Take::Declined, 0};
      ++rows;
      for (const read::CellIn& c : scan.cells()) cells += c.v || c.is;
      // used() is the length of the text the row took, which tells the parser where to go on.
      return xml::Taken{xml::Take::Read, scan.used()};
    };
    // on_node is passed in both cases; the scanner is an addition to the node path and doesn't
    // replace it.
    auto root = scan_rows ? xml::parse_streaming_nodes(refill, names, on_node, on_raw)
                          : xml::parse_streaming_nodes(refill, names, on_node);
    if (!root) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  if (rows == 0 || cells != rows * 6) state.SkipWithError("wrong row or cell count");
}

void BM_ValueRowsAsNodes(benchmark::State& state) { stream_value_rows(state, false); }
BENCHMARK(BM_ValueRowsAsNodes)->Unit(benchmark::kMillisecond);

void BM_ValueRowsScanned(benchmark::State& state) { stream_value_rows(state, true); }
BENCHMARK(BM_ValueRowsScanned)->Unit(benchmark::kMillisecond);

// About 32 MB of a part read as a tree (a drawing's anchors, a pivot definition's fields): a million
// small elements, most with one or two attributes, beside an extension list no reader reads.
// `prefixed`: the same drawing as producers write it, every element under a prefix, so that the
// tree holds the prefixes as written.
std::string make_tree_xml(bool prefixed) {
  const std::string p = prefixed ? "xdr:" : "";
  // The prefixed form binds the namespace to xdr and the plain one makes it the default, so the
  // elements written with `p` have the same namespace and local name either way.
  std::string s = "<" + p + "wsDr xmlns" + (prefixed ? ":xdr" : "") +
                  "=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">";
  for (int i = 0; s.size() < 32'000'000; ++i) {
    const std::string n = std::to_string(i);
    s += "<" + p + "anchor editAs=\"oneCell\"><" + p + "from><" + p + "col>" + n + "</" + p + "col><" + p + "row>" + n +
         "</" + p + "row></" + p + "from><" + p + "ext cx=\"" + n + "\" cy=\"9\"/><" + p + "pic><" + p + "nvPicPr><" + p +
         "cNvPr id=\"" + n + "\" name=\"Picture " + n + "\"/></" + p + "nvPicPr></" + p + "pic><" + p + "clientData/></" +
         p + "anchor>";
    // Anchors 0, 64, 128 and so on are followed by an extension list, which adds three elements to
    // the nine of an anchor.
    if (i % 64 == 0)
      s += "<" + p + "extLst><" + p + "ext uri=\"{63B3BB69-23CF-44E3-9099-C40C66FF867C}\"><compatExt spid=\"_x0000_s" + n +
           "\"/></" + p + "ext></" + p + "extLst>";
  }
  s += "</" + p + "wsDr>";
  return s;
}

// Two separate statics, so each text is built only when a benchmark first asks for that form.
const std::string& tree_xml(bool prefixed) {
  if (prefixed) {
    static const std::string with_prefixes = make_tree_xml(true);
    return with_prefixes;
  }
  static const std::string plain = make_tree_xml(false);
  return plain;
}

// The elements of a tree and everything below them.
std::size_t count_elements(const El& el) {
  // Starts at 1 for the element itself, so a leaf counts as 1. The recursion goes as deep as the
  // tree, which is five levels for an anchor's picture.
  std::size_t n = 1;
  for (const El& c : el.children) n += count_elements(c);
  return n;
}

// A whole part into a tree; `heap per element` is what the tree holds on the heap per element.
void parse_tree(benchmark::State& state, bool prefixed) {
  const std::string& xml = tree_xml(prefixed);
  std::size_t elements = 0;
  double per_element = 0;
  for (auto _ : state) {
    // The heap is read right before and right after the parse, while the tree is still alive, so
    // the difference is what the tree keeps and not what the parse used in passing.
    const auto before = ::mallinfo2();
    auto root = xml::parse(xml);
    const auto after = ::mallinfo2();
    if (!root) {
      state.SkipWithError("parse failed");
      // Leaving the loop is needed, as the lines below dereference `root`.
      break;
    }
    elements = count_elements(*root);
    // Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both
    // are added. Converting to double before subtracting keeps a shrinking heap from wrapping
    // around.
    per_element = (static_cast<double>(after.uordblks + after.hblkhd) - static_cast<double>(before.uordblks + before.hblkhd)) /
                  static_cast<double>(elements);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["heap per element"] = per_element;
}

void BM_ParseTree(benchmark::State& state) { parse_tree(state, false); }
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);

void BM_ParseTreePrefixed(benchmark::State& state) { parse_tree(state, true); }
BENCHMARK(BM_ParseTreePrefixed)->Unit(benchmark::kMillisecond);

// The quick number reading against the full conversion it stands in for.
void BM_ParseNumbers(benchmark::State& state) {
  std::vector<std::string> texts;
  // Mixes lengths before and after the point: i = 1 gives 7919.1 and i = 2 gives 15838.2.
  for (int i = 0; i < 100000; ++i) texts.push_back(std::to_string(i * 7919 % 100003) + "." + std::to_string(i % 9973));
  double sum = 0;
  for (auto _ : state) {
    // A text that doesn't parse adds 0 to the sum and doesn't stop the run.
    for (const auto& t : texts) sum += xml::parse_f64(t).value_or(0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseNumbers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane
