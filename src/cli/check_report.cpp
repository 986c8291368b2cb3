// The check report: totals over all files, the JSON document and the text report.
#include <algorithm>

#include "cli/args.h"
#include "cli/check.h"
#include "cli/text.h"
#include "engine/cmd/inspect.h"
#include "json/json_value.h"

namespace quorvane::check {
namespace {

// Characters (Unicode scalar values) of UTF-8 text: every byte that does not continue one.
std::size_t chars(std::string_view s) {
  // The two high bits of a continuing byte are 10, so it is left out: "é" is the bytes C3 A9, of
  // which only C3 counts, giving 1.
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Pads with spaces after the text up to `width` characters. Counting bytes instead would shift the
// columns after a path with accented letters. Longer text is not cut, so callers that need a fixed
// column run fit first.
std::string left(std::string_view s, std::size_t width) {
  std::string out(s);
  for (std::size_t n = chars(s); n < width; ++n) out += ' ';
  return out;
}

// The counterpart of left for number columns: the spaces come first, and text wider than the
// column pushes the rest of the row along instead of losing digits.
std::string right(std::string_view s, std::size_t width) {
  std::string out;
  for (std::size_t n = chars(s); n < width; ++n) out += ' ';
  return out + std::string(s);
}

std::string right(u64 x, std::size_t width) { return right(std::to_string(x), width); }

void add_stat(FnStat& into, const FnStat& s) {
  into.checked = sat_add(into.checked, s.checked);
  into.mismatched = sat_add(into.mismatched, s.mismatched);
  into.primary = sat_add(into.primary, s.primary);
}

// Functions with more primary mismatches come first, then those with more mismatches in all: 2
// primary of 3 ranks before 1 primary of 50. Names are unique map keys, so comparing them last
// leaves no ties and the order is the same on each run.
bool rank_before(const std::pair<std::string, FnStat>& a, const std::pair<std::string, FnStat>& b) {
  if (a.second.primary != b.second.primary) return a.second.primary > b.second.primary;
  if (a.second.mismatched != b.second.mismatched) return a.second.mismatched > b.second.mismatched;
  return a.first < b.first;
}

// Keeps functions without any mismatch, which the JSON report lists too; ranked drops them for the
// text report.
std::vector<std::pair<std::string, FnStat>> all_ranked(const std::map<std::string, FnStat>& functions) {
  std::vector<std::pair<std::string, FnStat>> out(functions.begin(), functions.end());
  std::stable_sort(out.begin(), out.end(), rank_before);
  return out;
}

// The most frequent signatures come first, and equal counts are ordered by the signature text. The
// text report cuts this list after a number of rows, so the order decides what is shown.
std::vector<std::pair<std::string, u64>> signature_order(const std::map<std::string, u64>& sigs) {
  std::vector<std::pair<std::string, u64>> out(sigs.begin(), sigs.end());
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  return out;
}

// An array rather than an object keyed by name, so that the ranking is carried by the order of the
// elements.
Json functions_json(const std::map<std::string, FnStat>& functions) {
  JsonArray out;
  for (const auto& [name, s] : all_ranked(functions)) {
    out.push_back(Json(JsonObject{{"checked", Json(s.checked)},
                                  {"mismatched", Json(s.mismatched)},
                                  {"name", Json(name)},
                                  {"primary", Json(s.primary)}}));
  }
  return Json(std::move(out));
}

Json signatures_json(const std::map<std::string, u64>& sigs) {
  JsonObject out;
  // Goes in the map's order by signature text, not by count as in the text report; a consumer that
  // wants a ranking sorts by the values.
  for (const auto& [k, v] : sigs) out.set(k, Json(v));
  return Json(std::move(out));
}

// An absent text becomes null, so the key is present in every document.
Json opt_text(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Builds the same set of keys for each file. One that failed to open still gets "calc" and
// "roundTrip", filled from whatever its report holds, so a consumer has to look at "opened" or
// "error" first.
Json file_json(const FileReport& f) {
  const CalcReport& c = f.calc;
  JsonArray mismatches;
  for (const Mismatch& m : c.mismatches) {
    JsonArray fns;
    for (const std::string& n : m.functions) fns.push_back(Json(n));
    mismatches.push_back(Json(JsonObject{{"actual", cmd::inspect::value_json(m.actual)},
                                         {"cell", Json(m.cell)},
                                         {"expected", cmd::inspect::value_json(m.expected)},
                                         {"formula", Json(m.formula)},
                                         {"functions", Json(std::move(fns))},
                                         {"kind", Json(m.kind)},
                                         {"primary", Json(m.primary)}}));
  }
  // "mismatched" is the full count, while "mismatches" holds just the entries kept in the report
  // and can be shorter.
  Json calc(JsonObject{{"checked", Json(c.checked)},
                       {"formulaCells", Json(c.formulaCells)},
                       {"functions", functions_json(c.functions)},
                       {"matched", Json(c.matched)},
                       {"mismatched", Json(c.mismatched)},
                       {"mismatches", Json(std::move(mismatches))},
                       {"noOracle", Json(c.noOracle)},
                       {"signatures", signatures_json(c.signatures)},
                       {"staleCache", Json(c.staleCache)},
                       {"volatile", Json(c.volatile_)}});
  // These stay empty when the report has no round trip. "roundTrip" is then still written, with a
  // null error, so its presence does not tell that a round trip took place.
  JsonObject categories;
  JsonArray differing;
  JsonArray dropped;
  std::optional<std::string> rt_error;
  if (f.roundTrip) {
    for (const Category& cat : f.roundTrip->categories) {
      JsonArray examples;
      for (const std::string& e : cat.examples) examples.push_back(Json(e));
      // "equal" is derived from the count, not from the examples: `diffs` can be larger than the
      // number of examples kept.
      categories.set(cat.name, Json(JsonObject{{"diffs", Json(cat.diffs)},
                                               {"equal", Json(cat.diffs == 0)},
                                               {"examples", Json(std::move(examples))}}));
    }
    for (std::string& n : f.roundTrip->differing()) differing.push_back(Json(std::move(n)));
    rt_error = f.roundTrip->error;
    for (const DroppedKind& k : f.roundTrip->dropped)
      dropped.push_back(Json(JsonObject{
          {"kind", Json(k.kind)}, {"read", Json(k.read)}, {"told", Json(k.told)}, {"written", Json(k.written)}}));
  }
  return Json(JsonObject{{"calc", std::move(calc)},
                         {"error", opt_text(f.error)},
                         {"opened", Json(!f.error.has_value())},
                         {"path", Json(f.path)},
                         {"roundTrip", Json(JsonObject{{"categories", Json(std::move(categories))},
                                                       {"differing", Json(std::move(differing))},
                                                       {"dropped", Json(std::move(dropped))},
                                                       {"error", opt_text(rt_error)}})},
                         {"warnings", Json(f.warnings)}});
}

// A round trip that ended in an error counts as differing, even if no category differs. A report
// without a round trip does not.
bool round_trip_differs(const FileReport& f) {
  return f.roundTrip && (f.roundTrip->error || !f.roundTrip->differing().empty());
}

}  // namespace

// Sums the reports for both the JSON and the text form, so the two can't disagree on the numbers.
Totals totals(std::span<const FileReport> reports) {
  Totals t;
  for (const FileReport& f : reports) {
    t.files = sat_add(t.files, 1);
    if (f.error) {
      t.failedToOpen = sat_add(t.failedToOpen, 1);
      // Nothing else of an unopened file is counted, so its calculation and round trip fields
      // don't reach the totals, and `files` is the sum of `opened` and `failedToOpen`.
      continue;
    }
    t.opened = sat_add(t.opened, 1);
    const CalcReport& c = f.calc;
    t.formulaCells = sat_add(t.formulaCells, c.formulaCells);
    t.checked = sat_add(t.checked, c.checked);
    t.matched = sat_add(t.matched, c.matched);
    t.mismatched = sat_add(t.mismatched, c.mismatched);
    t.noOracle = sat_add(t.noOracle, c.noOracle);
    t.volatile_ = sat_add(t.volatile_, c.volatile_);
    if (f.roundTrip && f.roundTrip->error) t.roundTripFailed = sat_add(t.roundTripFailed, 1);
    // Includes the files counted as failed just above, because round_trip_differs is true for an
    // error. The two numbers overlap and must not be added together.
    if (round_trip_differs(f)) t.roundTripDiffering = sat_add(t.roundTripDiffering, 1);
    if (f.roundTrip) {
      for (const Category& cat : f.roundTrip->categories) {
        if (cat.diffs == 0) continue;
        // Counts files, not differences: a category with 40 differences in one file and 2 in
        // another adds 2. The reference saves a second lookup and creates the entry on first use.
        u64& n = t.categoriesDiffering[cat.name];
        n = sat_add(n, 1);
      }
    }
    // Functions are merged by name over all files, so the ranking in the summary is made from the
    // sums, not from the rankings of single files.
    for (const auto& [name, s] : c.functions) add_stat(t.functions[name], s);
    for (const auto& [sig, n] : c.signatures) {
      u64& into = t.signatures[sig];
      into = sat_add(into, n);
    }
  }
  return t;
}

std::vector<std::pair<std::string, FnStat>> ranked(const std::map<std::string, FnStat>& functions) {
  auto out = all_ranked(functions);
  // Removing entries keeps the order of the rest, so the ranking made by all_ranked still holds.
  std::erase_if(out, [](const auto& p) { return p.second.mismatched == 0; });
  return out;
}

// Shortens from the left, which keeps the file name at the end of a path. "abcdef" at width 4 has
// 6 characters: 6 - 3 = 3 are skipped, and the result is "…def", again 4 characters with the
// ellipsis.
std::string fit(std::string_view text, std::size_t width) {
  const std::size_t n = chars(text);
  // Text that fits exactly is returned as it is, without an ellipsis.
  if (n <= width) return std::string(text);
  // Skip the first n - (width - 1) characters.
  std::size_t skip = n - (width == 0 ? 0 : width - 1), i = 0;
  // The count falls on the first byte of each character, so the loop can stop inside the last one
  // skipped. After the C3 of "é", the next loop steps over the A9; without it the result would
  // begin in the middle of a character.
  for (; i < text.size() && skip > 0; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) --skip;
  }
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return "…" + std::string(text.substr(i));
}

// Keeps a formula or error text from breaking the line layout of the report. Backslashes already
// in the text are not doubled, so the result is for reading and can't be turned back with
// certainty.
std::string one_line(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// Puts the per-file entries and the sums over all files into one document. The tolerance is only
// recorded here; the matching was done before the reports arrived.
std::string report_json_text(std::span<const FileReport> reports, double tolerance) {
  const Totals t = totals(reports);
  JsonArray files;
  for (const FileReport& f : reports) files.push_back(file_json(f));
  JsonObject cats;
  for (const auto& [k, v] : t.categoriesDiffering) cats.set(k, Json(v));
  Json totals_json(JsonObject{{"categoriesDiffering", Json(std::move(cats))},
                              {"checked", Json(t.checked)},
                              {"failedToOpen", Json(t.failedToOpen)},
                              {"files", Json(t.files)},
                              {"formulaCells", Json(t.formulaCells)},
                              {"matched", Json(t.matched)},
                              {"mismatched", Json(t.mismatched)},
                              {"noOracle", Json(t.noOracle)},
                              {"opened", Json(t.opened)},
                              {"roundTripDiffering", Json(t.roundTripDiffering)},
                              {"roundTripFailed", Json(t.roundTripFailed)},
                              {"volatile", Json(t.volatile_)}});
  // "functions" and "signatures" at this level are the merged ones from the totals. They have the
  // same form as those inside each file's "calc", so one piece of code can read both.
  Json doc(JsonObject{{"files", Json(std::move(files))},
                      {"functions", functions_json(t.functions)},
                      {"schema", Json("quorvane-check/1")},
                      {"signatures", signatures_json(t.signatures)},
                      {"tolerance", Json(tolerance)},
                      {"totals", std::move(totals_json)}});
  return cli::pretty(doc) + "\n";
}

// Writes three parts in turn: the details of each file, a table with one row per file, and the
// summary over all files. `max_report` limits only the function and signature lists of the
// summary, not the mismatches listed for each file.
std::string human_text(std::span<const FileReport> reports, u64 max_report) {
  const Totals t = totals(reports);
  std::string out;
  for (const FileReport& f : reports) {
    out += "== " + f.path + "\n";
    if (f.error) {
      out += "  can't open: " + *f.error + "\n";
      // A file that did not open has no calculation or round trip to describe, so its section ends
      // with the error.
      continue;
    }
    const CalcReport& c = f.calc;
    out += "  formulas " + std::to_string(c.formulaCells) + ": " + std::to_string(c.checked) + " checked, " +
           std::to_string(c.matched) + " matched, " + std::to_string(c.mismatched) + " mismatched, " +
           std::to_string(c.noOracle) + " no oracle, " + std::to_string(c.volatile_) + " volatile\n";
    if (c.staleCache)
      out += "  (the producer asked for a full recalculation on load: its cached values aren't results)\n";
    // A mismatch that is not primary is marked "(downstream)": a cell it depends on mismatches
    // too, so the primary ones are the place to start looking.
    for (const Mismatch& m : c.mismatches) {
      std::string fns;
      for (std::size_t i = 0; i < m.functions.size(); ++i) fns += (i ? " " : "") + m.functions[i];
      out += std::string("  ") + (m.primary ? "mismatch" : "  (downstream)") + " " + m.cell + "  " +
             one_line(m.formula) + "  expected " + value_show(m.expected) + "  got " + value_show(m.actual) + "  [" +
             fns + "]\n";
    }
    // The report may hold fewer mismatches than it counted: with 250 counted and 100 held, the
    // line says 150 more. The comparison also keeps the unsigned subtraction from wrapping around.
    if (c.mismatched > c.mismatches.size())
      out += "  … " + std::to_string(c.mismatched - c.mismatches.size()) + " more mismatches\n";
    if (f.roundTrip) {
      const RoundTrip& rt = *f.roundTrip;
      // "all equal" is printed only without an error; an error with no differing category must not
      // read as a success. The categories below are listed in either case.
      if (rt.error) {
        out += "  round trip: " + *rt.error + "\n";
      } else if (rt.differing().empty()) {
        out += "  round trip: all equal\n";
      }
      for (const Category& cat : rt.categories) {
        if (cat.diffs == 0) continue;
        out += "  round trip " + cat.name + ": " + std::to_string(cat.diffs) + " difference(s)\n";
        // The untold kinds are listed with the rest of what the save dropped, below.
        if (cat.name == "untold") continue;
        for (const std::string& e : cat.examples) out += "    " + one_line(e) + "\n";
        // The same rule as for the mismatches: the count can exceed the examples kept, and the
        // rest is given as a number.
        if (cat.diffs > cat.examples.size()) out += "    … " + std::to_string(cat.diffs - cat.examples.size()) + " more\n";
      }
      if (!rt.dropped.empty()) out += "  dropped by the save (kind: read → written):\n";
      for (const DroppedKind& k : rt.dropped)
        out += "    " + one_line(k.kind) + ": " + std::to_string(k.read) + " → " + std::to_string(k.written) +
               (k.told ? ", told\n" : ", untold\n");
    }
  }
  // Starts at 4, the length of the heading "file", grows to the longest path in characters, and
  // stops at 50. A path of 70 characters is then shown as the ellipsis and its last 49.
  std::size_t w = 4;
  for (const FileReport& f : reports) w = std::max(w, chars(f.path));
  w = std::min<std::size_t>(w, 50);
  out += "\n";
  // The widths here have to match those in the rows below; a change to one column must be made in
  // both places.
  out += left("file", w) + "  " + right("formulas", 8) + "  " + right("checked", 8) + "  " + right("matched", 8) + "  " +
         right("mismatch", 8) + "  " + right("no-oracle", 9) + "  " + right("volatile", 8) + "  round trip\n";
  for (const FileReport& f : reports) {
    if (f.error) {
      // fit runs before one_line, so the 100 counts characters of the error itself, and a line
      // break written as "\n" can make the printed text slightly longer.
      out += left(fit(f.path, w), w) + "  can't open: " + one_line(fit(*f.error, 100)) + "\n";
      continue;
    }
    const CalcReport& c = f.calc;
    std::string rt = "ok";
    // The error is tested first, so a failed round trip shows "FAILED" even if some categories
    // differ as well.
    if (f.roundTrip && f.roundTrip->error) {
      rt = "FAILED";
    } else if (f.roundTrip) {
      const auto names = f.roundTrip->differing();
      if (!names.empty()) {
        rt.clear();
        // The names of the differing categories, joined by commas, take the place of "ok". This is
        // the last column, so its length disturbs no alignment.
        for (std::size_t i = 0; i < names.size(); ++i) rt += (i ? "," : "") + names[i];
      }
    }
    out += left(fit(f.path, w), w) + "  " + right(c.formulaCells, 8) + "  " + right(c.checked, 8) + "  " +
           right(c.matched, 8) + "  " + right(c.mismatched, 8) + "  " + right(c.noOracle, 9) + "  " +
           right(c.volatile_, 8) + "  " + rt + "\n";
  }
  // A limit of 0 still shows one row in each list, so a heading is never left without an entry
  // below it.
  const u64 rows = max_report == 0 ? 1 : max_report;
  // Uses ranked, not all_ranked: functions whose cells all matched are left out, and if none
  // mismatched the whole section is dropped.
  const auto top = ranked(t.functions);
  if (!top.empty()) {
    out += "\ntop mismatching functions (primary = no mismatching precedent):\n";
    out += "  " + left("function", 20) + "  " + right("primary", 8) + "  " + right("mismatched", 10) + "  " +
           right("checked", 8) + "\n";
    for (std::size_t i = 0; i < top.size() && i < rows; ++i) {
      const auto& [name, s] = top[i];
      out += "  " + left(name, 20) + "  " + right(s.primary, 8) + "  " + right(s.mismatched, 10) + "  " +
             right(s.checked, 8) + "\n";
    }
  }
  if (!t.signatures.empty()) {
    out += "\nmismatch signatures (expected → Quorvane):\n";
    // Sorted before the cut, so the rows shown are the most frequent signatures and not the first
    // ones by text.
    const auto sigs = signature_order(t.signatures);
    for (std::size_t i = 0; i < sigs.size() && i < rows; ++i)
      out += "  " + right(sigs[i].second, 8) + "  " + sigs[i].first + "\n";
  }
  out += "\nfiles: " + std::to_string(t.files) + " (" + std::to_string(t.opened) + " opened, " +
         std::to_string(t.failedToOpen) + " failed to open)\n";
  out += "formula cells: " + std::to_string(t.formulaCells) + " (" + std::to_string(t.checked) + " checked: " +
         std::to_string(t.matched) + " matched, " + std::to_string(t.mismatched) + " mismatched; " +
         std::to_string(t.noOracle) + " no oracle; " + std::to_string(t.volatile_) + " volatile)\n";
  // Measured against the opened files, since one that failed to open is never counted as
  // differing. The failed round trips in brackets are part of the first number, not an addition to
  // it.
  out += "round trip: " + std::to_string(t.roundTripDiffering) + " of " + std::to_string(t.opened) + " files differ";
  if (t.roundTripFailed > 0) out += " (" + std::to_string(t.roundTripFailed) + " failed)";
  if (!t.categoriesDiffering.empty()) {
    out += "; categories (files): ";
    bool first = true;
    // The number after each category is how many files differ in it. One file can count in several
    // categories, so these numbers may add up to more than the files that differ.
    for (const auto& [name, n] : t.categoriesDiffering) {
      out += (first ? "" : ", ") + name + " " + std::to_string(n);
      first = false;
    }
  }
  out += "\n";
  return out;
}

// Building the text is kept apart from writing it, so report_json_text can be called for the
// string alone. The same holds for human_text and print_human.
void report_json(std::span<const FileReport> reports, double tolerance) {
  cli::write_stdout(report_json_text(reports, tolerance));
}

void print_human(std::span<const FileReport> reports, u64 max_report) {
  cli::write_stdout(human_text(reports, max_report));
}

}  // namespace quorvane::check
