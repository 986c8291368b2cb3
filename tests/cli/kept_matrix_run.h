// The kept-content matrix's runner: a workbook's features, a case's edits, one `run` a case (the
// plain save, the edits, their undo and redo, each saved), what every saved file must be, and the
// edits by kind.
#pragma once

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "kept_matrix.h"
#include "kept_matrix_moves.h"
#include "program_parts.h"

namespace quorvane::kept_matrix {

using Parts = std::map<std::string, std::string>;

// A workbook of the matrix: the features its sheets hold, and what every run of it must say or
// must not, and what no saved part may hold.
struct Book {
  std::string file;  // under tests/cli/fixtures/kept_matrix, or a path
  std::vector<Feature> features;
  std::vector<std::string> told = {};
  std::vector<std::string> untold = {};
  std::vector<std::string> nowhere = {};
};

// One case: the edits, a warning it must print, and the fault that keeps it off while it stands.
struct Case {
  std::string label;
  std::vector<Edit> edits;
  std::string told = "";
  std::string fault = "";
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

inline std::string path_of(const std::string& file) {
  return file.starts_with("/") ? file : std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/kept_matrix/" + file;
}

struct Saved {
  Parts parts;
  std::string err;
  int status = -1;
};

inline Saved run_edits(const std::string& in, const std::vector<std::string>& cmds, const std::string& out) {
  std::filesystem::remove(out);
  const auto o = cli::testing::run_commands(in, cmds, out);
  return {parts_of(test::read_file(out)), o.err, o.status};
}

// Shape ids and `o:idmap` blocks: each once in the workbook, each shape's id in a block its own
// drawing lists.
inline void expect_shape_ids_unique(const Parts& parts) {
  std::set<std::string> ids, blocks;
  for (const auto& [name, text] : parts) {
    if (!name.ends_with(".vml")) continue;
    const std::size_t idmap = text.find("o:idmap");
    if (idmap == std::string::npos) continue;
    const std::size_t from = text.find("data=\"", idmap) + 6;
    const std::string list = text.substr(from, text.find('"', from) - from);
    std::set<std::string> own;
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t comma = std::min(list.find(',', at), list.size());
      const std::string b = list.substr(at, comma - at);
      EXPECT_TRUE(blocks.insert(b).second) << "block " << b << " listed again in " << name;
      own.insert(b);
      at = comma + 1;
    }
    constexpr std::string_view key = " id=\"_x0000_s";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      const std::size_t start = at + key.size();
      const std::string n = text.substr(start, text.find('"', start) - start);
      EXPECT_TRUE(ids.insert(n).second) << "shape " << n << " again in " << name;
      EXPECT_TRUE(own.contains(std::to_string(std::stoull(n) / 1024))) << n << " outside " << list << " in " << name;
    }
  }
}

// Every control of a sheet names a shape of the sheet's own VML drawing.
inline void expect_controls_drawn(const Parts& parts) {
  for (const std::string& sheet : sheet_names(parts)) {
    const std::string part = sheet_part(parts, sheet);
    const auto p = parts.find(part);
    if (p == parts.end()) continue;
    const std::string& t = p->second;
    const std::string vml = related(parts, part, "", "vmlDrawing");
    const auto drawing = parts.find(vml);
    for (std::size_t at = t.find("<control "); at != std::string::npos; at = t.find("<control ", at + 1)) {
      const std::string id = attr(t, at, "shapeId");
      ASSERT_NE(drawing, parts.end()) << sheet << ": control " << id << " without a drawing";
      EXPECT_NE(drawing->second.find("id=\"_x0000_s" + id + "\""), std::string::npos)
          << sheet << ": control " << id << " has no shape in " << vml;
    }
  }
}

// What every saved file of the book must be after `edits`.
inline void expect_saved(const Book& book, const std::vector<Edit>& edits, const Saved& s) {
  ASSERT_EQ(s.status, 0) << s.err;
  ASSERT_FALSE(s.parts.empty());
  for (const auto& [name, text] : s.parts)
    if (name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml"))
      EXPECT_EQ(namespace_fault(text), "") << name;
  expect_shape_ids_unique(s.parts);
  expect_controls_drawn(s.parts);
  for (const auto& [name, text] : s.parts) {
    for (std::size_t at = text.find("<dataConsolidate"); at != std::string::npos; at = text.find("<dataConsolidate", at + 1))
      EXPECT_NE(text.substr(at, text.find("</dataConsolidate>", at) - at).find("<dataRef "), std::string::npos)
          << name << ": a consolidation without a source";
    for (const std::string& n : book.nowhere) EXPECT_EQ(text.find(n), std::string::npos) << name << " holds " << n;
  }
  for (const std::string& t : book.told) EXPECT_NE(s.err.find(t), std::string::npos) << s.err;
  for (const std::string& t : book.untold) EXPECT_EQ(s.err.find(t), std::string::npos) << s.err;
  const std::vector<std::string> sheets = sheet_names(s.parts);
  for (const Feature& f : book.features) {
    for (const Standing& want : expected(f, edits)) {
      SCOPED_TRACE(f.label + " on " + want.host);
      const std::string part = sheet_part(s.parts, want.host);
      ASSERT_FALSE(part.empty()) << "no sheet " << want.host << " among " << ::testing::PrintToString(sheets);
      EXPECT_EQ(found(s.parts, part, f), want.value);
      // Nothing kept goes unsaid.
      if (f.told && want.value.empty())
        EXPECT_NE(s.err.find("named cells the edit deleted and was dropped"), std::string::npos) << s.err;
    }
  }
}

inline void expect_same_parts(const Parts& got, const Parts& want) {
  ASSERT_FALSE(want.empty());
  std::set<std::string> names;
  for (const auto& [name, text] : want) names.insert(name);
  for (const auto& [name, text] : got) names.insert(name);
  for (const std::string& name : names) {
    const auto a = want.find(name), b = got.find(name);
    ASSERT_TRUE(a != want.end() && b != got.end()) << name << " only in one of the files";
    EXPECT_EQ(b->second, a->second) << name;
  }
}

// The matrix of one book: a case per parameter.
class KeptMatrix : public ::testing::TestWithParam<Case> {
 protected:
  void check(const Book& book) {
    const Case& c = GetParam();
    if (!c.fault.empty()) GTEST_SKIP() << c.fault;
    const std::string in = path_of(book.file);
    ASSERT_TRUE(std::filesystem::exists(in)) << in;
    test::TempDir dir;
    // One process a case: the plain save, the edits and their save, as many undos and their
    // save, then as many redos and the last save (a save in the middle of a run writes what a
    // run ending there writes).
    const std::string plain = dir.file("plain.xlsx"), edited = dir.file("edited.xlsx"), undone = dir.file("undone.xlsx"),
                      redone = dir.file("redone.xlsx");
    const auto save_as = [](const std::string& path) { return "file.saveAs={\"path\":\"" + path + "\"}"; };
    std::vector<std::string> cmds;
    if (!c.edits.empty()) cmds.push_back(save_as(plain));
    for (const Edit& e : c.edits) cmds.push_back(command(e));
    if (!c.edits.empty()) cmds.push_back(save_as(edited));
    for (std::size_t i = 0; i < c.edits.size(); ++i) cmds.push_back("edit.undo={}");
    if (!c.edits.empty()) cmds.push_back(save_as(undone));
    for (std::size_t i = 0; i < c.edits.size(); ++i) cmds.push_back("edit.redo={}");
    const Saved last = run_edits(in, cmds, c.edits.empty() ? edited : redone);
    const Saved s{parts_of(test::read_file(edited)), last.err, last.status};
    {
      SCOPED_TRACE("after the edits");
      expect_saved(book, c.edits, s);
      if (!c.told.empty()) EXPECT_NE(s.err.find(c.told), std::string::npos) << s.err;
    }
    if (c.edits.empty()) return;
    // Undone, the edits give back the file as the plain save writes it; redone, as they wrote it.
    {
      SCOPED_TRACE("undone");
      expect_same_parts(parts_of(test::read_file(undone)), parts_of(test::read_file(plain)));
    }
    SCOPED_TRACE("redone");
    expect_same_parts(last.parts, s.parts);
  }
};

inline std::string name_of(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (const char ch : info.param.label) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

// Edits by kind, on a sheet.
inline Edit ins_rows(const std::string& s, int at, int n = 1) { return {Edit::InsertRows, s, at, n}; }
inline Edit del_rows(const std::string& s, int at, int n = 1) { return {Edit::DeleteRows, s, at, n}; }
inline Edit ins_cols(const std::string& s, int at, int n = 1) { return {Edit::InsertCols, s, at, n}; }
inline Edit del_cols(const std::string& s, int at, int n = 1) { return {Edit::DeleteCols, s, at, n}; }
inline Edit rename(const std::string& s, const std::string& name) { return {Edit::Rename, s, 0, 0, name}; }
inline Edit copy(const std::string& s, const std::string& name, int to) { return {Edit::Copy, s, 0, 0, name, to}; }
inline Edit drop(const std::string& s) { return {Edit::Delete, s}; }
inline Edit move(const std::string& s, int to) { return {Edit::Move, s, 0, 0, "", to}; }

}  // namespace quorvane::kept_matrix
