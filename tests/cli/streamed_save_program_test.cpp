// The built program's save of a workbook of many formulas: the sheet, written to the file as it is
// compressed, lies first in it; the central directory lists the parts in the usual order, every
// local header agrees with its central record, and the values computed (written into the cells as
// they were computed) are the sheet's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/budget_books.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_executable;
using testing::run_program;
using testing::temp_path;

// Prints the parts as the central directory lists them, where the sheet's local header lies, the
// parts whose local header differs from their central record (CRC, sizes, flags, method, name),
// and B2, B3000 and C5000 as the sheet holds them.
constexpr const char* reader_script = R"(
import sys, struct, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
raw = open(sys.argv[1], 'rb').read()
print('first', z.namelist()[0])
print('sheet at', z.getinfo('xl/worksheets/sheet1.xml').header_offset)
for i in z.infolist():
    sig, _, flag, method, _, _, crc, cs, us, n, _ = struct.unpack('<IHHHHHIIIHH', raw[i.header_offset:i.header_offset + 30])
    name = raw[i.header_offset + 30:i.header_offset + 30 + n].decode()
    if (sig, crc, cs, us, flag, method, name) != (0x04034b50, i.CRC, i.compress_size, i.file_size, i.flag_bits, i.compress_type, i.filename):
        print('differs', i.filename)
print('test', z.testzip())
sheet = z.read('xl/worksheets/sheet1.xml').decode()
for ref in ('B2', 'B3000', 'C5000'):
    m = re.search('<c r="' + ref + '"[^>]*>.*?<v>([^<]*)</v>', sheet)
    print(ref, m.group(1) if m else None)
)";

TEST(StreamedSaveProgram, TheSheetGoesFirstAndTheDirectoryKeepsItsOrder) {
  const std::string dir = temp_path("streamed_save") + "/";
  std::filesystem::create_directories(dir);
  // A value and two formulas a row down 5,000 rows (more than a small wave holds): B doubles A,
  // C runs a total of B.
  std::string rows;
  for (int r = 2; r <= 5001; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(r % 10) + "</v></c><c r=\"B" + n +
            "\"><f>A" + n + "*2</f></c><c r=\"C" + n + "\"><f>" + (r == 2 ? "B2" : "C" + std::to_string(r - 1) + "+B" + n) +
            "</f></c></row>";
  }
  {
    std::ofstream(dir + "in.xlsx", std::ios::binary) << budget_books::package(rows, "");
    std::ofstream(dir + "read.py") << reader_script;
  }
  const auto saved = run_program({"convert", dir + "in.xlsx", dir + "out.xlsx"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const auto read = run_executable("/usr/bin/python3", {dir + "read.py", dir + "out.xlsx"});
  ASSERT_EQ(read.status, 0) << read.err;
  // C5000 is the total of 2·(r mod 10) over rows 2 to 5000.
  EXPECT_EQ(read.out,
            "first [Content_Types].xml\n"
            "sheet at 0\n"
            "test None\n"
            "B2 4\n"
            "B3000 0\n"
            "C5000 44998\n");
  std::filesystem::remove_all(dir);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
