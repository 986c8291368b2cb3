// The check tool: records of one run, the per-file check and the report writers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "model/workbook.h"

namespace quorvane::check {

using u64 = std::uint64_t;

// Counts of one function name over the checked formula cells whose function list holds it.
struct FnStat {
  u64 checked = 0;
  u64 mismatched = 0;
  u64 primary = 0;
};

struct Mismatch {
  std::string cell;     // 'Sheet'!A1
  std::string formula;  // "=..." or "{=...}"
  std::vector<std::string> functions;
  Value expected;
  Value actual;
  std::string kind;
  bool primary = false;
};

// The formula oracle's result for one file; field names follow the report's keys.
struct CalcReport {
  u64 formulaCells = 0;
  u64 checked = 0;
  u64 matched = 0;
  u64 mismatched = 0;
  u64 noOracle = 0;
  u64 volatile_ = 0;
  bool staleCache = false;
  std::vector<Mismatch> mismatches;
  std::map<std::string, FnStat> functions;
  std::map<std::string, u64> signatures;
};

struct Category {
  std::string name;
  u64 diffs = 0;
  std::vector<std::string> examples;
};

// A kind of content the package read holds more of than the package the save wrote (kinds as
// the formats' `Dropped` names them): told when a warning of the open named it.
struct DroppedKind {
  std::string kind;
  u64 read = 0;
  u64 written = 0;
  bool told = false;
  bool operator==(const DroppedKind&) const = default;
};

struct RoundTrip {
  std::vector<Category> categories;
  std::optional<std::string> error;
  // Every kind the save did not write back, in kind order; the untold ones are also the
  // differences of the "untold" category.
  std::vector<DroppedKind> dropped;

  // Names of the categories with differences, in category order.
  std::vector<std::string> differing() const;
};

struct FileReport {
  std::string path;
  CalcReport calc;
  std::optional<RoundTrip> roundTrip;
  std::optional<std::string> error;
  u64 warnings = 0;
};

struct Totals {
  u64 files = 0;
  u64 opened = 0;
  u64 failedToOpen = 0;
  u64 formulaCells = 0;
  u64 checked = 0;
  u64 matched = 0;
  u64 mismatched = 0;
  u64 noOracle = 0;
  u64 volatile_ = 0;
  u64 roundTripFailed = 0;
  u64 roundTripDiffering = 0;
  std::map<std::string, u64> categoriesDiffering;
  std::map<std::string, FnStat> functions;
  std::map<std::string, u64> signatures;
};

struct Options {
  double tolerance = 1e-9;
  u64 max_report = 20;
  bool json = false;
};

// Adds without wrapping round.
inline u64 sat_add(u64 a, u64 b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// --- driver ---------------------------------------------------------------------------------

// The `check` subcommand: the words after "check"; returns the exit status 0, 1 or 2.
int main(std::span<const std::string> words);

// Upper bounds of one run.
inline constexpr std::size_t max_inputs = 100'000;
inline constexpr int max_walk_depth = 32;
// Directories visited by one run, links included: a link leading back up the tree would
// otherwise multiply the walk at every level before the depth limit stops it.
inline constexpr std::size_t max_walk_dirs = 20'000;

// Appends the workbook files (.xlsx, .xlsm, .xltx, .xltm, .xls, .xlsb, .ods) under `dir` in path
// order; `dirs_visited` counts the directories listed so far in this run; `skipped`, when given,
// counts the other files by extension.
void walk(const std::string& dir, int depth, std::vector<std::string>& list, std::size_t& dirs_visited,
          std::map<std::string, u64>* skipped = nullptr);

// The inputs named on the command line, directories expanded, at most max_inputs.
std::vector<std::string> collect_inputs(std::span<const std::string> positionals,
                                        std::map<std::string, u64>* skipped = nullptr);

// The exit status the reports call for: 1 for any error, mismatch or round-trip difference.
int exit_status(std::span<const FileReport> reports);

// --- per file ---------------------------------------------------------------------------------

// Opens, recalculates, compares and round-trips one file; never fails.
FileReport check_bytes(const std::string& path, std::string_view bytes, double tolerance, u64 max_report);
// The work of check_bytes; may throw.
FileReport check_inner(const std::string& path, std::string_view bytes, double tolerance, u64 max_report);

// Time one file's check may take before it is given up and reported. The whole corpus of
// real files checks in well under a second per file, so only a runaway evaluation meets it.
inline constexpr double file_time_limit_ms = 120'000;
// Address space one file's check may use at least: the memory budget bounds the work, and an
// address space of twice the budget (no less than this) catches what escapes it.
inline constexpr u64 file_memory_limit = u64{8} << 30;

// "too large for the memory budget (more than N MB needed)": a file whose check the memory
// budget stopped, N being the budget.
std::string too_large_text();

// check_bytes in a child process, so that a crash, a runaway evaluation or exhausted memory
// in one file becomes that file's error; falls back to check_bytes in this process when no
// child can be started.
FileReport check_isolated(const std::string& path, std::string_view bytes, double tolerance, u64 max_report,
                          double time_limit_ms = file_time_limit_ms);

// The isolation under check_isolated: `work` runs in a child process given `time_limit_ms`
// (measured on the project clock) and an address space of twice the memory budget (at least
// file_memory_limit); a child that crashes, runs out of time or answers nothing readable gives a
// report with an error, and one that runs out of memory the report of a file too large.
FileReport run_isolated(const std::string& path, double time_limit_ms, const std::function<FileReport()>& work);

// The report of a file that could not be read.
FileReport failed_report(const std::string& path, std::string error);

// Transport of a report between processes; the reading side refuses anything malformed.
std::string encode_report(const FileReport& r);
std::optional<FileReport> decode_report(std::string_view text);

// --- oracle helpers -------------------------------------------------------------------------

// Kind names used in signatures: "blank", "number", "text", "bool", the error text, "array".
std::string kind_name(const Value& v);
// Mismatch kind from the actual and expected values.
std::string mismatch_kind(const Value& actual, const Value& expected);
bool values_match(const Value& expected, const Value& actual, double tolerance);

// --- round trip -------------------------------------------------------------------------------

// `source`, the bytes the workbook was read from, lets the comparisons of diff_source and of the
// kinds dropped run; without them (a workbook built in memory) their categories stay equal.
// `told` holds the kinds the open's warnings told of as dropped; `save_name` is the name whose
// extension picks the kind of package written (a macro-enabled workbook keeps its macros).
RoundTrip round_trip(const Workbook& wb, u64 max_report, std::string_view source = {},
                     const std::set<std::string>& told = {}, std::string_view save_name = "roundtrip.xlsx");
// The name a round trip saves a file of this path as: "roundtrip." with the path's extension when
// it is one of the package kinds the writer tells apart (xlsx, xlsm, xltx, xltm), else ".xlsx".
std::string round_trip_name(std::string_view path);
// The kinds the package written holds fewer of than the package read (none when `source` is no
// package), each marked told when `told` holds it.
std::vector<DroppedKind> dropped_kinds(std::string_view source, std::string_view written,
                                       const std::set<std::string>& told);
// "untold": one difference per dropped kind that no warning told of.
Category untold_category(const std::vector<DroppedKind>& dropped, u64 max_report);
std::vector<Category> diff_workbooks(const Workbook& a, const Workbook& b, u64 max_report);
// "cachedValues": the value the engine shows at every position (stored or spilled) against the
// value cached there in the written package, read raw as a reader that does not calculate reads it.
Category diff_cached(const Workbook& wb, std::string_view bytes, u64 max_report);
// What a save must keep as it was read, compared between the package read (`source`) and the
// package written: "pivotParts", each PivotTable's definition and cache definition (tables
// paired by sheet and name); "functionPrefixes", the names each formula's stored text calls, with
// their file prefixes; "savedValues", the saved values of the formulas that call a function
// nothing here computes, which a save keeps. A source that is not a package of worksheet parts
// gives the three categories without differences.
std::vector<Category> diff_source(const Workbook& wb, std::string_view source, std::string_view written,
                                  u64 max_report);
std::string value_show(const Value& v);

// --- report -----------------------------------------------------------------------------------

Totals totals(std::span<const FileReport> reports);
// Functions with at least one mismatch, in ranking order.
std::vector<std::pair<std::string, FnStat>> ranked(const std::map<std::string, FnStat>& functions);
std::string report_json_text(std::span<const FileReport> reports, double tolerance);
std::string human_text(std::span<const FileReport> reports, u64 max_report);
void report_json(std::span<const FileReport> reports, double tolerance);
void print_human(std::span<const FileReport> reports, u64 max_report);
std::string fit(std::string_view text, std::size_t width);
std::string one_line(std::string_view text);

}  // namespace quorvane::check
