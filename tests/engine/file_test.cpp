// File kinds, the file dispatch, bounded reads, safe writes and the file commands.
#include "engine/cmd/file/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/file/file_bytes.h"
#include "engine/file/file_io.h"
#include "engine/file/fs.h"
#include "engine/bus/session.h"
#include "formats/package/package.h"
#include "model/workbook_json.h"

namespace quorvane {
namespace {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  // mkdtemp writes its chosen letters over the six X's in the buffer it is given. So the pattern
  // has to be a writable string, and path_ is taken from it only after the call.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-file-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
  }
  ~TempDir() {
    // The overload with an error code reports a failed removal instead of throwing, and an
    // exception leaving a destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Gives a string rather than a path, so tests can append to it, compare it with error texts and
  // pass it as a JSON parameter.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Reads in binary mode, so sizes and bytes compare exactly. A file that can't be opened reads as
// an empty string, not as an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name alone decides: the same blank workbook is refused under three extensions, and
// "out.XLSB" shows that their case doesn't matter.
TEST(FileDispatch, SavingLegacyFormatsIsRefused) {
  Workbook wb;
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"out.xls",
       "Rediz 97-2003 (.xls) is supported for import only. Save as .xlsx or another supported export format."},
      {"out.XLSB", "XLSB is supported for data import only. Save as .xlsx or another supported export format."},
      {"out.ods", "ODS is supported for data import only. Save as .xlsx or another supported export format."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = io::save_bytes(wb, c.path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.text);
  }
}

TEST(FileDispatch, OpeningByContentAndExtension) {
  // An empty "sheets" list still opens, as a new workbook with one sheet.
  auto empty = io::open_bytes("e.json", write_workbook_json(Workbook::without_sheets()));
  ASSERT_TRUE(empty) << empty.error().text();
  ASSERT_EQ(empty->wb.sheets.size(), 1u);
  EXPECT_EQ(empty->wb.sheets[0]->name, "Sheet1");

  // The text is valid JSON but an array, not a workbook object. Only the start of the message is
  // compared; the detail after it is left open.
  auto arr = io::open_bytes("x.json", "[1, 2]");
  ASSERT_FALSE(arr);
  EXPECT_TRUE(arr.error().text().starts_with("not a Quorvane JSON workbook: ")) << arr.error().text();

  // Text under an XLSX name goes to the XLSX reader and fails there, naming the file.
  auto text = io::open_bytes("t.xlsx", "hello");
  ASSERT_FALSE(text);
  EXPECT_TRUE(text.error().text().starts_with("We can't open 't.xlsx': ")) << text.error().text();

  // A real package named .csv is still read as XLSX.
  auto bytes = io::save_bytes(Workbook(), "b.xlsx");
  ASSERT_TRUE(bytes);
  auto zip = io::open_bytes("book.csv", *bytes);
  ASSERT_TRUE(zip) << zip.error().text();
  EXPECT_EQ(zip->wb.sheets[0]->name, "Sheet1");

}

// A JSON workbook may name sheets with control characters, which no saved file keeps: they leave
// the name on opening, with a warning, and a name left empty or taken becomes a free "SheetN".
TEST(FileDispatch, JsonSheetNamesLoseControlCharactersOnOpening) {
  Workbook wb;
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // "b" is one. The explicit length 4 keeps the closing NUL, which would otherwise end the string:
  // a, 0x01, b, NUL become "ab".
  wb.sheet_mut(0)->name = std::string("a\x01" "b\0", 4);
  // Nothing is left of this name once its tab and line feed go, so it takes the first free one,
  // "Sheet1". The last sheet's name shrinks to "cd", which the sheet before it already has, and as
  // "Sheet1" is now taken too it becomes "Sheet2".
  wb.sheets.push_back(Workbook::share(Sheet(std::string("\t\n"))));
  wb.sheets.push_back(Workbook::share(Sheet("cd")));
  wb.sheets.push_back(Workbook::share(Sheet("cd\x7F")));
  auto r = io::open_bytes("w.json", write_workbook_json(wb));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->wb.sheets.size(), 4u);
  EXPECT_EQ(r->wb.sheets[0]->name, "ab");
  EXPECT_EQ(r->wb.sheets[1]->name, "Sheet1");
  EXPECT_EQ(r->wb.sheets[3]->name, "Sheet2");
  // Three warnings for four sheets: "cd" held no control character. Each warning quotes the name
  // the sheet ended up with, not the one it came with.
  EXPECT_EQ(r->warnings, (std::vector<std::string>{"sheet \"ab\": control characters were removed from its name",
                                                   "sheet \"Sheet1\": control characters were removed from its name",
                                                   "sheet \"Sheet2\": control characters were removed from its name"}));
  // Saved and opened again, nothing changes any more.
  auto saved = io::save_bytes(r->wb, "w.xlsx");
  ASSERT_TRUE(saved);
  auto again = io::open_bytes("w.xlsx", *saved);
  ASSERT_TRUE(again) << again.error().text();
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(again->wb.sheets[i]->name, r->wb.sheets[i]->name);
}

// The folder and the extension are dropped, then the characters []:? and the enclosing
// apostrophes. What is left is cut to 31 characters: the 40 letters end at the second "e", and the
// 35 umlaut letters also keep 31, though each takes two bytes in UTF-8, so characters are counted
// and not bytes. A name with nothing left falls back to "Sheet1".
TEST(FileDispatch, DelimitedTextTakesItsSheetNameFromTheFile) {
  struct Case {
    const char* path;
    const char* sheet;
  } cases[] = {
      {"Q1 [plan]: sales?.csv", "Q1 plan sales"},
      {"dir/'quoted'.csv", "quoted"},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmn.csv", "abcdefghijklmnopqrstuvwxyzabcde"},
      {"[]??.csv", "Sheet1"},
      {"ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß.txt", "ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = io::open_bytes(c.path, "a,b\n1,2\n");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->wb.sheets[0]->name, c.sheet);
  }
}

TEST(FileDispatch, DelimitersFollowTheExtensionAndTheSource) {
  // A tab-separated name reads with TAB even when the text holds commas.
  auto tsv = io::open_bytes("data.tsv", "a,b\tc\n");
  ASSERT_TRUE(tsv) << tsv.error().text();
  // A workbook read with TAB records no delimiter of its own, so saving it as CSV uses the comma.
  // The first field holds a comma itself and has to be quoted.
  EXPECT_FALSE(tsv->wb.csv_delimiter);
  auto tsv_out = io::save_bytes(tsv->wb, "out.csv");
  ASSERT_TRUE(tsv_out);
  EXPECT_EQ(*tsv_out, "\"a,b\",c\r\n");

  // The name has no extension, so the semicolon is found in the text. The workbook remembers it,
  // and a CSV save writes it back, while saving as .tab uses TAB whatever the source had.
  auto semi = io::open_bytes("data", "x;y\n1;2\n");
  ASSERT_TRUE(semi) << semi.error().text();
  EXPECT_EQ(semi->wb.csv_delimiter, std::uint8_t{';'});
  auto as_csv = io::save_bytes(semi->wb, "out.CSV");
  ASSERT_TRUE(as_csv);
  EXPECT_EQ(*as_csv, "x;y\r\n1;2\r\n");
  auto as_tsv = io::save_bytes(semi->wb, "out.tab");
  ASSERT_TRUE(as_tsv);
  EXPECT_EQ(*as_tsv, "x\ty\r\n1\t2\r\n");
}

// The export walks each row's stored cells: gaps, style-only cells, formulas without a value yet and
// spilled values each give the field they give when looked up one by one.
TEST(FileDispatch, CsvFieldsOfSparseRows) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  s.cells.set(0, 0, Cell(Value::number(1)));
  s.cells.set(0, 2, Cell(Value::text("x")));
  s.cells.set(0, 5, Cell(Value::number(-2.5)));
  // A cell with no value and only a style index. It must give an empty field without hiding the
  // spilled value next to it.
  s.cells.set(1, 0, Cell(Value(), 0));
  s.spilled_values[CellRef{1, 1}] = Value::number(5);
  // This workbook is never handed to a calculator, so the formula has no value and its field stays
  // empty instead of showing the formula's text.
  s.cells.set(2, 3, Cell::with_formula(Formula("1+1")));
  s.spilled_values[CellRef{2, 4}] = Value::text("s");
  s.cells.set(3, 1, Cell(Value::boolean(true)));
  auto out = io::save_bytes(wb, "out.csv");
  ASSERT_TRUE(out) << out.error().text();
  // Every record is as wide as the widest row, which reaches column F: six fields, so five commas.
  // The second row has only the spilled 5 in B and reads ",5,,,,"; the third has its spilled "s"
  // in E and reads ",,,,s,".
  EXPECT_EQ(*out, "1,,x,,,-2.5\r\n,5,,,,\r\n,,,,s,\r\n,TRUE,,,,\r\n");
}

TEST(FileSystem, ReadingRefusesWhatIsNotARegularFile) {
  TempDir dir;
  // This device never reaches an end, so the kind of file has to be checked before the content is
  // read; a plain read to the end wouldn't return.
  auto zero = io::read_file("/dev/zero");
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text(), "/dev/zero: not a regular file");

  const std::string d = dir.path().string();
  auto directory = io::read_file(d);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().text(), d + ": Is a directory");

  const std::string fifo = dir / "pipe";
  // Nobody writes to this pipe. An ordinary open for reading would wait for a writer and hang the
  // test, so the refusal has to come without waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto pipe = io::read_file(fifo);
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().text(), fifo + ": not a regular file");

  const std::string big = dir / "big.bin";
  std::ofstream(big, std::ios::binary) << "0123456789";
  // The ten-byte file is one over the cap of nine. The message speaks of 2 GB whatever cap the
  // caller passes, which lets a tiny file test the limit.
  auto capped = io::read_file(big, 9);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().text(), "files larger than 2 GB aren't supported");
  // The cap is inclusive: ten bytes under a cap of ten are read whole.
  auto exact = io::read_file(big, 10);
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact, "0123456789");

  auto missing = io::read_file(dir / "none.xlsx");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), (dir / "none.xlsx") + ": No such file or directory");
}

TEST(FileSystem, WritingReplacesOnlyWhenCompleteAndNeverFollowsALink) {
  TempDir dir;
  const std::string target = dir / "book.json";
  std::ofstream(target) << "old";

  // A link planted at a name a save might use is neither written through nor removed: each save
  // makes a fresh name of its own.
  const std::string victim = dir / "victim";
  std::ofstream(victim) << "keep";
  // The link leads to the victim file, so a save that opened this name for writing would overwrite
  // "keep" through it.
  std::filesystem::create_symlink(victim, target + ".zqtmp");
  ASSERT_TRUE(io::write_file(target, "new"));
  EXPECT_EQ(slurp(target), "new");
  EXPECT_EQ(slurp(victim), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(target + ".zqtmp"));

  // Renaming over a directory fails: the temporary file goes and the target stays.
  const std::string blocked = dir / "sub";
  std::filesystem::create_directory(blocked);
  std::ofstream(blocked + "/inside") << "x";
  auto r = io::write_file(blocked, "data");
  ASSERT_FALSE(r);
  // The error begins with the target's path, the one the caller knows, and not with the temporary
  // file's. The reason that follows comes from the system and isn't compared.
  EXPECT_TRUE(r.error().text().starts_with(blocked + ": ")) << r.error().text();
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_FALSE(std::filesystem::exists(blocked + ".zqtmp"));

  const std::string nowhere = dir / "no/such/dir/out.xlsx";
  auto n = io::write_file(nowhere, "x");
  ASSERT_FALSE(n);
  // Missing parent folders are not created: the save fails and names the full target path.
  EXPECT_EQ(n.error().text(), nowhere + ": No such file or directory");
}

// A package saved straight into its file holds what the package save_bytes gives holds, listed in
// the same order: only the sheet, written to the file as it was compressed, lies first in it. A
// failed save leaves the old file as it was and no temporary file behind.
TEST(FileSystem, SavingAPackageStreamsItIntoPlace) {
  TempDir dir;
  Workbook wb;
  Sheet* sheet = wb.sheet_mut(0);
  // Two columns of 40,000 rows. The texts repeat after 3,000 rows, so row index 3000 holds "row 0"
  // again, while the numbers all differ.
  for (std::uint32_t r = 0; r < 40'000; ++r) {
    sheet->cells.set(r, 0, Cell(Value::number(r * 1.5)));
    sheet->cells.set(r, 1, Cell(Value::text("row " + std::to_string(r % 3000))));
  }
  const std::string path = dir / "book.xlsx";
  auto size = io::save_file(wb, path);
  ASSERT_TRUE(size) << size.error().text();
  const auto bytes = io::save_bytes(wb, path);
  ASSERT_TRUE(bytes);
  // The result is the number of bytes written. It equals the in-memory package's size although the
  // entries lie in a different order, since the same entries take the same room.
  EXPECT_EQ(*size, bytes->size());
  const std::string saved = slurp(path);
  EXPECT_EQ(saved.size(), bytes->size());
  EXPECT_TRUE(saved.starts_with("PK\x03\x04\x14\x00\x00\x00\x08\x00\x00\x00\x21\x00"));
  // A ZIP entry starts with a fixed header of 30 bytes, followed at once by its name. This sheet's
  // name is 24 characters long, so finding it here shows that the sheet is the first entry in the
  // file.
  EXPECT_EQ(saved.substr(30, 24), "xl/worksheets/sheet1.xml");
  auto in_file = Package::open(saved);
  auto in_memory = Package::open(*bytes);
  ASSERT_TRUE(in_file && in_memory);
  EXPECT_EQ(in_file->entry_names(), in_memory->entry_names());
  // The listing order is separate from where the entries lie: the content types are listed first
  // even though the sheet's bytes come before them.
  EXPECT_EQ(in_file->entry_names().front(), "[Content_Types].xml");
  for (const std::string& name : in_memory->entry_names()) {
    auto a = in_file->read(name);
    auto b = in_memory->read(name);
    // Each read has two layers, the outcome of reading and then the entry's content. Both are
    // checked before the double dereference that follows.
    ASSERT_TRUE(a && b && *a && *b) << name;
    // Compared as a plain truth value, so a mismatch prints the entry's name and not the whole of
    // two large contents.
    EXPECT_TRUE(**a == **b) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".zqtmp"));

  const std::string text_path = dir / "book.csv";
  auto csv = io::save_file(wb, text_path);
  ASSERT_TRUE(csv);
  EXPECT_EQ(slurp(text_path), *io::save_bytes(wb, text_path));

  // Refused before anything is written: the same answer as save_bytes, the old file untouched.
  Workbook empty;
  // A workbook without sheets can't be saved as a package, which gives a refusal that depends on
  // the content and not on the path.
  empty.sheets.clear();
  auto refused = io::save_file(empty, path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), io::save_bytes(empty, path).error().text());
  EXPECT_TRUE(slurp(path) == saved);
  EXPECT_FALSE(std::filesystem::exists(path + ".zqtmp"));

  // Renaming over a directory fails after the whole package was written: it goes, the directory stays.
  const std::string blocked = dir / "sub.xlsx";
  std::filesystem::create_directory(blocked);
  auto r = io::save_file(wb, blocked);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with(blocked + ": ")) << r.error().text();
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_FALSE(std::filesystem::exists(blocked + ".zqtmp"));

  const std::string nowhere = dir / "no/such/dir/out.xlsx";
  auto n = io::save_file(wb, nowhere);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().text(), nowhere + ": No such file or directory");
}

TEST(FileCommands, JsonRoundTrip) {
  TempDir dir;
  const std::string path = dir / "copy.json";
  {
    // This session ends with the block, so what the second one finds can only have come through
    // the file.
    Session s;
    ASSERT_TRUE(s.execute("file.new", Json::object()));
    // The subject is a number where text would be expected. The command still succeeds, and the
    // title and author given beside it are kept.
    auto props = s.execute("file.properties", Json(JsonObject{{"title", "Plan"}, {"author", "Ada"}, {"subject", 1}}));
    ASSERT_TRUE(props) << props.error().text();
    EXPECT_TRUE(s.documents[s.active].dirty());
    auto saved = s.execute("file.save", Json(JsonObject{{"path", path}}));
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(saved->get("path")->as_string() ? *saved->get("path")->as_string() : "", path);
    EXPECT_EQ(saved->get("bytes")->as_u64(), slurp(path).size());
    // A successful save clears the unsaved mark and names the document after its file.
    EXPECT_FALSE(s.documents[s.active].dirty());
    EXPECT_EQ(s.documents[s.active].display_title(), "copy.json");
  }
  Session s;
  s.new_workbook();
  auto opened = s.execute("file.open", Json(JsonObject{{"path", path}}));
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ(*opened->get("index"), Json(0));  // the untouched Book1 was replaced
  EXPECT_EQ(*opened->get("sheets"), Json(JsonArray{Json("Sheet1")}));
  EXPECT_EQ(*opened->get("title"), Json("copy.json"));
  ASSERT_EQ(s.documents.size(), 1u);
  const DocState& d = s.documents[0];
  EXPECT_EQ(d.wb->props.title, "Plan");
  EXPECT_EQ(d.wb->props.author, "Ada");
  EXPECT_FALSE(d.dirty());
  EXPECT_EQ(d.path, path);

  // A path that is already open isn't read into a second document: the answer holds just the flag
  // and the index of the open one.
  auto again = s.execute("file.open", Json(JsonObject{{"path", path}}));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, Json(JsonObject{{"alreadyOpen", true}, {"index", 0}}));
  EXPECT_EQ(s.documents.size(), 1u);
}

TEST(FileCommands, OpeningFromBase64KeepsTheGivenPathAndAWorkedOnBlankStays) {
  Session s;
  s.new_workbook();
  ASSERT_TRUE(s.execute("file.properties", Json(JsonObject{{"title", "t"}})));  // an undo step
  Workbook wb;
  wb.props.company = "Acme";
  const std::string text = io::base64_encode(write_workbook_json(wb));
  // The asterisk is not a base64 character. The decoder's refusal comes back as a parameter error
  // of the command, before any document is made.
  auto bad = s.execute("file.open", Json(JsonObject{{"base64", "ab*c"}}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "invalid parameters for `file.open`: invalid base64");

  // The three parameters do separate work. The bytes come from the base64 text, the name's
  // extension has them read as JSON, and the path is only recorded, as the document's path and the
  // source of its title. Nothing is read from /nowhere.
  auto r = s.execute("file.open", Json(JsonObject{{"base64", text}, {"name", "in.json"}, {"path", "/nowhere/x.json"}}));
  ASSERT_TRUE(r) << r.error().text();
  // Index 1, because the blank workbook has an undo step and so isn't replaced. In the round trip
  // above, an untouched blank gives up its place and the opened file gets index 0.
  EXPECT_EQ(*r->get("index"), Json(1));
  EXPECT_EQ(*r->get("title"), Json("x.json"));
  ASSERT_EQ(s.documents.size(), 2u);
  EXPECT_EQ(s.documents[1].path, "/nowhere/x.json");
  EXPECT_EQ(s.documents[1].wb->props.company, "Acme");

  // Without a name the bytes are taken for an XLSX package, and fail there.
  auto unnamed = s.execute("file.open", Json(JsonObject{{"base64", text}}));
  ASSERT_FALSE(unnamed);
  EXPECT_TRUE(unnamed.error().text().starts_with("We can't open 'Book.xlsx': ")) << unnamed.error().text();
  EXPECT_EQ(s.documents.size(), 2u);
}

TEST(FileCommands, HeadlessCallsWithoutAPathFail) {
  Session s;
  auto open = s.execute_headless("file.open", Json::object());
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().text(),
            "invalid parameters for `file.open`: missing `path` or `base64`: programmatic calls never open dialogs");

  s.new_workbook();
  auto save_as = s.execute_headless("file.saveAs", Json::object());
  ASSERT_FALSE(save_as);
  EXPECT_EQ(save_as.error().text(),
            "invalid parameters for `file.saveAs`: missing `path`: programmatic calls never open dialogs");

  // With a path given, a headless open goes on to the file itself and meets the same refusal as a
  // direct read. The failed open leaves the blank workbook in place, though a successful one would
  // have replaced it.
  auto zero = s.execute_headless("file.open", Json(JsonObject{{"path", "/dev/zero"}}));
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text(), "/dev/zero: not a regular file");
  EXPECT_EQ(s.documents.size(), 1u);
}

TEST(FileCommands, SavingARefusedFormatWritesNothingAndKeepsTheDocument) {
  TempDir dir;
  Session s;
  s.new_workbook();
  const std::string path = dir / "out.xls";
  auto r = s.execute("file.save", Json(JsonObject{{"path", path}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Rediz 97-2003 (.xls) is supported for import only. Save as .xlsx or another supported export format.");
  EXPECT_FALSE(std::filesystem::exists(path));
  // The document takes a path only from a save that succeeded, so the next plain save can't aim at
  // the refused name.
  EXPECT_FALSE(s.documents[0].path);

  auto bytes = s.execute("file.saveBytes", Json(JsonObject{{"format", "pdf"}}));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().text(), "invalid parameters for `file.saveBytes`: unsupported format `pdf`");
  // The format is matched without regard to case, but the suggested name keeps the caller's
  // spelling, hence "Book1.JSON".
  auto json = s.execute("file.saveBytes", Json(JsonObject{{"format", "JSON"}}));
  ASSERT_TRUE(json) << json.error().text();
  EXPECT_EQ(*json->get("name"), Json("Book1.JSON"));
}

// A target the user may not write is refused by every road of saving (a streamed package, text
// written whole, a PDF), even for an administrator, and it stays as it was.
TEST(FileCommands, SavingOverAFileWithoutWritePermissionIsRefused) {
  TempDir dir;
  Session s;
  s.new_workbook();
  ASSERT_TRUE(s.execute("cell.set", Json(JsonObject{{"cell", "A1"}, {"input", "1"}})));
  for (const char* name : {"book.xlsx", "book.csv", "book.pdf"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    std::ofstream(path) << "old";
    // The mode changes only after the old content is written. A save that renames a new file into
    // place needs write permission on the folder, not on the target, and an administrator passes
    // permission checks anyway. So the refusal has to come from looking at the target's own mode.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    auto r = s.execute("file.save", Json(JsonObject{{"path", path}}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), path + ": Permission denied");
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_FALSE(s.documents[0].path);
  }
}

TEST(FileCommands, CloseAndActivate) {
  Session s;
  s.new_workbook();
  s.new_workbook();
  s.new_workbook();
  struct Case {
    // The index must be an integer of zero or more: 1.0, -1 and "1" all count as missing. 7 is
    // well formed but beyond the three open workbooks, so it gets the other message.
    Json index;
    const char* text;
  } bad[] = {{Json(1.0), "missing `index`"}, {Json(-1), "missing `index`"}, {Json("1"), "missing `index`"},
             {Json(7), "no such window"}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.index.dump());
    auto r = s.execute("window.activate", Json(JsonObject{{"index", c.index}}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), std::string("invalid parameters for `window.activate`: ") + c.text);
  }
  ASSERT_TRUE(s.execute("window.activate", Json(JsonObject{{"index", 1}})));
  ASSERT_TRUE(s.execute("file.properties", Json::object()));  // dirty now
  // Only the boolean true forces a close. The text "yes" counts as not forced, and the command
  // still succeeds, answering that the document is dirty and stays open.
  auto refused = s.execute("file.close", Json(JsonObject{{"force", "yes"}}));
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, Json(JsonObject{{"closed", false}, {"dirty", true}}));
  auto closed = s.execute("file.close", Json(JsonObject{{"force", true}}));
  ASSERT_TRUE(closed);
  EXPECT_EQ(s.documents.size(), 2u);
  // Closing index 1 of three moves Book3 down into that place, and the active index stays at 1, so
  // the next document becomes the active one.
  EXPECT_EQ(s.active, 1u);
  EXPECT_EQ(s.documents[1].name, "Book3");
}

TEST(FileCommands, ExportsWriteACopyAndLeaveTheDocument) {
  TempDir dir;
  Session s;
  // Asked with no document open, the command still succeeds and queues its request, with null in
  // place of the calculation settings.
  auto none = s.execute("file.options", Json::object());
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, Json(JsonObject{{"calculation", Json()}}));
  EXPECT_EQ(s.requests.size(), 1u);

  s.new_workbook();
  auto missing = s.execute("file.exportHtml", Json::object());
  ASSERT_FALSE(missing);
  // The message names `file.export`, not the id that was called.
  EXPECT_EQ(missing.error().text(), "invalid parameters for `file.export`: missing `path`");

  struct Case {
    const char* id;
    const char* given;
    const char* written;
  } cases[] = {
      {"file.exportCsv", "out", "out.csv"},
      {"file.exportCsv", "report.CSV", "report.CSV.csv"},
      {"file.exportCsv", "done.csv", "done.csv"},
      {"file.exportHtml", "page", "page.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    auto r = s.execute(c.id, Json(JsonObject{{"path", dir / c.given}}));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r->get("path"), Json(dir / c.written));
    EXPECT_TRUE(std::filesystem::exists(dir / c.written));
  }
  // Unlike a save, an export neither gives the document a path nor marks it as changed.
  EXPECT_FALSE(s.documents[0].path);
  EXPECT_FALSE(s.documents[0].dirty());

  auto opts = s.execute("file.options", Json::object());
  ASSERT_TRUE(opts);
  EXPECT_EQ(*opts->get("calculation")->get("mode"), Json("automatic"));
  EXPECT_EQ(*opts->get("calculation")->get("maxIterations"), Json(100));
}

TEST(FileCommands, EightWarningsQueueOneNotice) {
  std::vector<std::string> w;
  for (int i = 1; i <= 8; ++i) w.push_back("w" + std::to_string(i));
  // Nine warnings go in, with the password one third. The notice leaves that one out, shows the
  // first five of the other eight and counts the rest: 8 - 5 = 3.
  w.insert(w.begin() + 2, "This workbook was password-protected. Quorvane saves it without the password.");
  EXPECT_EQ(cmd::file::warnings_notice(w), "w1\n\nw2\n\nw3\n\nw4\n\nw5\n\n3 additional import warnings.");
  EXPECT_EQ(cmd::file::warnings_notice({}), "");
}

}  // namespace
}  // namespace quorvane
