// Small packages whose edit, open or save costs far more than the rest of their way through the
// program, for the tests that stop each under a budget; and a run of the program that reports
// its peak memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "formats/package/zip.h"

namespace quorvane::budget_books {

// A package of one sheet "S" holding A1 = 7: `rows` go into sheetData after it, `tail` after
// sheetData, `names` into the workbook part after the sheet list, `head` before sheetData;
// `parts` (name, bytes) after the sheet; the sheet may take another name.
inline std::string package(const std::string& rows, const std::string& tail, const std::string& names = "",
                           const std::string& head = "",
                           const std::vector<std::pair<std::string, std::string>>& parts = {},
                           const std::string& sheet = "S") {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  auto rels = [&](const std::string& kind, const std::string& target) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
           "Id=\"rId1\" Type=\"" + rel + "/" + kind + "\" Target=\"" + target + "\"/></Relationships>";
  };
  ZipOut zip;
  bool ok = static_cast<bool>(zip.add("_rels/.rels", rels("officeDocument", "xl/workbook.xml")));
  ok = ok && static_cast<bool>(zip.add("xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rel +
                                            "\"><sheets><sheet name=\"" + sheet + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + names +
                                            "</workbook>"));
  ok = ok && static_cast<bool>(zip.add("xl/_rels/workbook.xml.rels", rels("worksheet", "worksheets/sheet1.xml")));
  ok = ok && static_cast<bool>(zip.add("xl/worksheets/sheet1.xml", "<worksheet " + ns + " xmlns:r=\"" + rel +
                                                     "\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\""
                                                     " xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">" +
                                                     head + "<sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row>" + rows +
                                                     "</sheetData>" + tail + "</worksheet>"));
  for (const auto& [name, bytes] : parts) ok = ok && static_cast<bool>(zip.add(name, bytes));
  auto done = zip.finish();
  return ok && done ? *done : std::string();
}

// "A1+A2+…" of `n` references.
inline std::string sum_of(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += (i > 1 ? "+A" : "A") + std::to_string(i);
  return s;
}

// Numbers 1 to `rows` down A and B under the first row, with `rules` rules of 300 references each
// that only the sheet's extension list holds (they read another sheet: an open keeps them as
// written): a subtotal by column A inserts a row after each number, and each insertion
// rewrites every kept formula, so the edit is thousands of times longer than the open.
inline std::string groups_with_kept_rules(int rows, int rules) {
  std::string body;
  std::string ext = "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\"><x14:conditionalFormattings>";
  const std::string formula = sum_of(300) + "&gt;Other!A1";
  for (int i = 0; i < rules; ++i)
    ext += "<x14:conditionalFormatting><x14:cfRule type=\"expression\" priority=\"" + std::to_string(i + 1) + "\"><xm:f>" +
           formula + "</xm:f></x14:cfRule><xm:sqref>D" + std::to_string(i + 1) + "</xm:sqref></x14:conditionalFormatting>";
  for (int r = 2; r <= rows + 1; ++r) {
    const std::string n = std::to_string(r);
    body += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(r - 1) + "</v></c><c r=\"B" + n + "\"><v>" +
            std::to_string(r - 1) + "</v></c></row>";
  }
  return package(body, ext + "</x14:conditionalFormattings></ext></extLst>");
}

// `n` short conditional-format rules, one element each.
inline std::string short_rules(int n) {
  std::string tail;
  for (int i = 0; i < n; ++i)
    tail += "<conditionalFormatting sqref=\"B" + std::to_string(i + 1) + "\"><cfRule type=\"expression\" priority=\"" +
            std::to_string(i + 1) + "\"><formula>A1</formula></cfRule></conditionalFormatting>";
  return package("", tail);
}

// One formula holding a text literal of `bytes` bytes of letters that compress poorly, shared down
// `rows` rows of column B (where it gives 1): read and calculated at once, written in full in every row, its
// compressed copies waiting for the archive (a literal longer than the compressor's 32 KB window
// is not found again in the row before).
inline std::string shared_formula(int rows, std::size_t bytes) {
  std::string literal(bytes, 'a');
  std::uint64_t x = 88172645463325252ull;
  for (char& c : literal) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>('a' + x % 26);
  }
  std::string body = "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" ref=\"B2:B" + std::to_string(rows + 1) +
                     "\" si=\"0\">IF(FALSE,\"" + literal + "\",1)</f><v>1</v></c></row>";
  for (int r = 3; r <= rows + 1; ++r)
    body += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) + "\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row>";
  return package(body, "");
}

// `n` notes of a few words down column B: the open holds each in a few dozen bytes, the save
// writes each twice (the notes part, and the legacy drawing that shows them, some 600 bytes a
// note), both held whole until the package is written.
inline std::string many_notes(int n) {
  std::string notes = "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>"
                      "<author>a</author></authors><commentList>";
  for (int r = 2; r <= n + 1; ++r)
    notes += "<comment ref=\"B" + std::to_string(r) + "\" authorId=\"0\"><text><t>note " + std::to_string(r) +
             "</t></text></comment>";
  notes += "</commentList></comments>";
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
      "Target=\"../comments1.xml\"/></Relationships>";
  return package("", "", "", "", {{"xl/worksheets/_rels/sheet1.xml.rels", rels}, {"xl/comments1.xml", notes}});
}

// Row 2 set to its own height: an insertion of lines below it gives each new line that height.
// A5 holds a number the insertion moves.
inline std::string tall_row() {
  return package("<row r=\"2\" ht=\"30\" customHeight=\"1\"><c r=\"A2\"><v>1</v></c></row>"
                 "<row r=\"5\"><c r=\"A5\"><v>5</v></c></row>",
                 "");
}

// A sheet whose copy takes what `then` takes to compute, while its open computes at once: B2 reads
// the copy's A1 through INDIRECT (recomputed in every calculation) and computes `then` once the
// copy "S (2)" is there.
inline std::string costly_once_copied(const std::string& then) {
  return package("<row r=\"2\"><c r=\"B2\"><f>IF(ISREF(INDIRECT(\"'S (2)'!A1\"))," + then + ",1)</f><v>1</v></c></row>", "");
}

// A copy that computes for ever.
inline std::string endless_once_copied() {
  return costly_once_copied(
      "_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.g,_xlpm.x,IF(_xlpm.x=0,1,_xlpm.g(_xlpm.g,_xlpm.x-1)+_xlpm.g(_xlpm.g,_xlpm.x-1))),"
      "_xlpm.f(_xlpm.f,40))");
}

// A copy that asks for an array of 9,000,000 numbers (some 150 MB) before it makes it.
inline std::string huge_once_copied() {
  return costly_once_copied("SUM(_xlfn.MAKEARRAY(3000,3000,_xlfn.LAMBDA(_xlpm.r,_xlpm.c,_xlpm.r)))");
}

// A sparkline in B1 whose source is a list of `bytes` of references to the sheet ("S!A1:A2,…"):
// a row inserted rewrites it, and the save writes it again in full.
inline std::string sparkline_formula(std::size_t bytes) {
  std::string source;
  source.reserve(bytes + 8);
  while (source.size() < bytes) source += source.empty() ? "S!A1:A2" : ",S!A1:A2";
  return package("", "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\"><x14:sparklineGroups>"
                     "<x14:sparklineGroup><x14:colorSeries rgb=\"FF376092\"/><x14:sparklines><x14:sparkline><xm:f>" +
                         source +
                         "</xm:f><xm:sqref>B1</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>"
                         "</x14:sparklineGroups></ext></extLst>");
}

// `n` conditional-format rules of one cell each ("$A$1>i" over Bi): a copy of the sheet copies
// them all, tens of megabytes for a few hundred kilobytes of file.
inline std::string copied_rules(int n) {
  std::string tail;
  for (int i = 0; i < n; ++i)
    tail += "<conditionalFormatting sqref=\"B" + std::to_string(i + 1) + "\"><cfRule type=\"expression\" priority=\"" +
            std::to_string(i + 1) + "\"><formula>$A$1&gt;" + std::to_string(i) + "</formula></cfRule></conditionalFormatting>";
  return package("", tail);
}

// A sparkline in B1 whose source is a list of `bytes` of references to the quoted sheet name
// ("'My Data'!A1:A2,…"): the list is read, made self-contained and parsed at the open.
inline std::string quoted_sparkline_list(std::size_t bytes) {
  std::string source;
  source.reserve(bytes + 16);
  while (source.size() < bytes) source += source.empty() ? "'My Data'!A1:A2" : ",'My Data'!A1:A2";
  return package("",
                 "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\"><x14:sparklineGroups>"
                 "<x14:sparklineGroup><x14:colorSeries rgb=\"FF376092\"/><x14:sparklines><x14:sparkline><xm:f>" +
                     source +
                     "</xm:f><xm:sqref>B1</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>"
                     "</x14:sparklineGroups></ext></extLst>",
                 "", "", {}, "My Data");
}

// A rule only the sheet's extension list holds, whose formula is a SUM of `bytes` of ones: read,
// and kept as written, alone in its element and self-contained.
inline std::string extension_rule_formula(std::size_t bytes) {
  std::string sum = "SUM(1";
  sum.reserve(bytes + 8);
  while (sum.size() < bytes) sum += ",1";
  return package("", "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\"><x14:conditionalFormattings>"
                     "<x14:conditionalFormatting><x14:cfRule type=\"expression\" priority=\"1\"><xm:f>" +
                         sum + ")&gt;0</xm:f></x14:cfRule><xm:sqref>D1</xm:sqref></x14:conditionalFormatting>"
                         "</x14:conditionalFormattings></ext></extLst>");
}

// A print area of `areas` single cells (A1, A3, A5, …): a page each, up to the limit of a print.
inline std::string print_areas(int areas) {
  std::string list;
  for (int i = 0; i < areas; ++i) list += (i ? ",S!$A$" : "S!$A$") + std::to_string(2 * i + 1);
  return package("", "", "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">" + list +
                             "</definedName></definedNames>");
}

// 702 columns of a fraction of a pixel over 100,000 rows, printed with gridlines and headings:
// 2,000 pages of some 80 KB of lines and headings each (a PDF of some 160 MB) from a file of a
// few hundred bytes.
inline std::string dense_pages() {
  return package("", "<printOptions gridLines=\"1\" headings=\"1\"/>",
                 "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">S!$A$1:$ZZ$100000"
                 "</definedName></definedNames>",
                 "<cols><col min=\"1\" max=\"702\" width=\"0.3\" customWidth=\"1\"/></cols>");
}

// The shape of the benchmarks' formula workbook: `rows` rows under a header on "Data", each of
// five values (an id, a key into "Lookup", a quantity, a price, a category) and nine formulas (a
// product, a SUM of the row, VLOOKUP, INDEX/MATCH, a nested IF, a two-criteria SUMIFS, texts
// joined, a running total down the column and an average hanging off it); "Lookup" holds 1,000
// keys, "Summary" a line of conditional sums per category over the whole of Data. The values
// come from a fixed sequence, so every call makes the same bytes.
inline std::string formula_rows(int rows) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&](std::uint64_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % below;
  };
  const auto text = [](const std::string& at, const std::string& t) {
    return "<c r=\"" + at + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  const auto number = [](const std::string& at, const std::string& v) { return "<c r=\"" + at + "\"><v>" + v + "</v></c>"; };
  const auto formula = [](const std::string& at, const std::string& f) { return "<c r=\"" + at + "\"><f>" + f + "</f></c>"; };
  const auto cat = [](std::uint64_t c) { return std::string(c < 10 ? "cat0" : "cat") + std::to_string(c); };
  const std::string lk = "Lookup!$";
  const auto lookup = [&](char col) { return lk + col + "$2:$" + col + "$1001"; };
  std::string data;
  data.reserve(static_cast<std::size_t>(rows) * 760);
  data += "<row r=\"1\">";
  const char* heads[] = {"id", "key", "qty", "price", "cat", "amount", "rowsum", "name",
                         "rate", "band", "cat_rate_sum", "label", "running", "avg_so_far"};
  for (int c = 0; c < 14; ++c) data += text(std::string(1, static_cast<char>('A' + c)) + "1", heads[c]);
  data += "</row>";
  for (int i = 1; i <= rows; ++i) {
    const std::string r = std::to_string(i + 1), up = std::to_string(i);
    const auto at = [&](char col) { return std::string(1, col) + r; };
    const std::uint64_t cents = 50 + next(9950);
    data += "<row r=\"" + r + "\">" + number(at('A'), std::to_string(i)) + number(at('B'), std::to_string(1 + next(1000))) +
            number(at('C'), std::to_string(1 + next(100))) +
            number(at('D'), std::to_string(cents / 100) + "." + std::to_string(cents % 100)) + text(at('E'), cat(next(20))) +
            formula(at('F'), "C" + r + "*D" + r) + formula(at('G'), "SUM(A" + r + ":F" + r + ")") +
            formula(at('H'), "VLOOKUP(B" + r + "," + lk + "A$2:$D$1001,2,FALSE)") +
            formula(at('I'), "INDEX(" + lookup('C') + ",MATCH(B" + r + "," + lookup('A') + ",0))") +
            formula(at('J'), "IF(F" + r + "&gt;=2500,\"high\",IF(F" + r + "&gt;=500,\"mid\",\"low\"))") +
            formula(at('K'), "SUMIFS(" + lookup('C') + "," + lookup('D') + ",E" + r + "," + lookup('A') + ",\"&lt;=\"&amp;B" + r + ")") +
            formula(at('L'), "E" + r + "&amp;\"-\"&amp;H" + r + "&amp;\"-\"&amp;J" + r) +
            formula(at('M'), i == 1 ? "F" + r : "M" + up + "+F" + r) + formula(at('N'), "ROUND(M" + r + "/A" + r + ",4)") +
            "</row>";
  }
  std::string keys = "<row r=\"1\">" + text("A1", "key") + text("B1", "name") + text("C1", "rate") + text("D1", "cat") + "</row>";
  for (int k = 1; k <= 1000; ++k) {
    // The keys in an order of their own (a step prime to 1,000), as a shuffled list would be.
    const int key = 1 + (k * 379) % 1000;
    const std::string r = std::to_string(k + 1);
    keys += "<row r=\"" + r + "\">" + number("A" + r, std::to_string(key)) + text("B" + r, "name" + std::to_string(key)) +
            number("C" + r, "0." + std::to_string(next(5000))) + text("D" + r, cat(next(20))) + "</row>";
  }
  const std::string last = std::to_string(rows + 1);
  std::string summary = "<row r=\"1\">" + text("A1", "cat") + text("B1", "amount_sum") + text("C1", "rows") + "</row>";
  for (int c = 0; c < 20; ++c) {
    const std::string r = std::to_string(c + 2);
    summary += "<row r=\"" + r + "\">" + text("A" + r, cat(c)) +
               formula("B" + r, "SUMIFS(Data!$F$2:$F$" + last + ",Data!$E$2:$E$" + last + ",A" + r + ")") +
               formula("C" + r, "COUNTIFS(Data!$E$2:$E$" + last + ",A" + r + ")") + "</row>";
  }
  summary += "<row r=\"22\">" + text("A22", "chain_end") + formula("B22", "Data!M" + last) + "</row>";
  const auto sheet = [&](const std::string& rows_xml) {
    return "<worksheet " + ns + "><sheetData>" + rows_xml + "</sheetData></worksheet>";
  };
  ZipOut zip;
  bool ok = static_cast<bool>(zip.add(
      "_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                     "Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"));
  std::string book = "<workbook " + ns + " xmlns:r=\"" + rel + "\"><sheets>";
  std::string book_rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const char* names[] = {"Data", "Lookup", "Summary"};
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    book += "<sheet name=\"" + std::string(names[i - 1]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    book_rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  ok = ok && static_cast<bool>(zip.add("xl/workbook.xml", book + "</sheets></workbook>"));
  ok = ok && static_cast<bool>(zip.add("xl/_rels/workbook.xml.rels", book_rels + "</Relationships>"));
  ok = ok && static_cast<bool>(zip.add("xl/worksheets/sheet1.xml", sheet(data)));
  std::string().swap(data);
  ok = ok && static_cast<bool>(zip.add("xl/worksheets/sheet2.xml", sheet(keys)));
  ok = ok && static_cast<bool>(zip.add("xl/worksheets/sheet3.xml", sheet(summary)));
  auto done = zip.finish();
  return ok && done ? *done : std::string();
}

// A run of the program: what it printed, its exit status and its peak resident set in MB.
struct Run {
  std::string out, err;
  int status = -1;
  std::uint64_t peak_mb = 0;
};

// Runs `program` with `args`, its standard input read from the file `input` (empty: /dev/null).
inline Run run_measured(const std::string& program, const std::vector<std::string>& args, const std::string& input = "") {
  const std::string stem = "/tmp/qv-budget-run-" + std::to_string(::getpid());
  const std::string out_path = stem + ".out", err_path = stem + ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<std::string> copy = args;
    std::string name = program;
    std::vector<char*> argv{name.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::alarm(120);  // survives exec: a run left behind ends
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run r;
  const auto slurp = [](const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[65536];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  };
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.peak_mb = static_cast<std::uint64_t>(usage.ru_maxrss) / 1024;
  return r;
}

}  // namespace quorvane::budget_books
