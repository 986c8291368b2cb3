// ZIP container: what the writer produces, archives from other tools, limits and damage.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "formats/package/package.h"
#include "formats/package/zip.h"
#include "test_files.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::run;
using test::TempDir;

std::string build(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipOut z;
  for (const auto& [name, bytes] : entries) {
    auto r = z.add(name, bytes);
    EXPECT_TRUE(r) << (r ? "" : r.error().text());
  }
  auto out = z.finish();
  EXPECT_TRUE(out);
  return out ? *out : std::string();
}

std::string read_part(Package& p, std::string_view name) {
  auto r = p.read(name);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  if (!r || !*r) return "<missing>";
  return **r;
}

std::string read_error(Package& p, std::string_view name, std::uint64_t limit = Package::max_part) {
  auto r = p.read_limited(name, limit);
  EXPECT_FALSE(r);
  return r ? std::string() : r.error().text();
}

std::uint32_t rd32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
void wr32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); }
void wr16(std::string& s, std::size_t at, std::uint16_t v) { std::memcpy(s.data() + at, &v, 2); }

// Offset of the central-directory record of the entry with that name.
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

TEST(ZipWrite, PassesUnzipAndReadsBack) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "<row r=\"" + std::to_string(i) + "\"/>";
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"[Content_Types].xml", "<Types/>"},
      {"xl/worksheets/sheet1.xml", big},
      {"xl/empty.bin", ""},
      {"xl/media/caf\xC3\xA9.png", std::string("\x89PNG\r\n\x1A\n\0\0", 10)},
  };
  const std::string zip = build(entries);
  TempDir dir;
  test::write_file(dir.file("out.zip"), zip);
  EXPECT_EQ(run("unzip -tq " + dir.file("out.zip") + " >/dev/null 2>&1").status, 0);
  // Every entry carries the fixed date and time, whenever the file is written.
  const auto listing = run("unzip -Z -T " + dir.file("out.zip"));
  std::size_t dated = 0;
  for (std::size_t at = 0; (at = listing.out.find(" 19800101.000000 ", at)) != std::string::npos; ++at) ++dated;
  EXPECT_EQ(dated, entries.size()) << listing.out;
  EXPECT_EQ(zip.find("\x55\x54\x05\x00"), std::string::npos);  // no extended-timestamp extra fields

  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->entry_names(), (std::vector<std::string>{"[Content_Types].xml", "xl/worksheets/sheet1.xml",
                                                          "xl/empty.bin", "xl/media/caf\xC3\xA9.png"}));
  for (const auto& [name, bytes] : entries) EXPECT_EQ(read_part(*pkg, name), bytes);
  EXPECT_EQ(pkg->total(), big.size() + 8 + 10);
}

// Large entries are compressed in pieces joined into one stream: text, bytes that do not
// compress (stored blocks), sizes on and around the chunk and piece boundaries.
TEST(ZipWrite, ChunkedEntriesReadBack) {
  const std::size_t chunk = ZipDeflate::chunk;
  std::string text;
  for (int i = 0; text.size() < 3 * chunk + 12345; ++i) text += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7) + "</v></c>";
  std::string noise(2 * chunk + 7, '\0');
  std::uint64_t x = 88172645463325252ull;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x);
  }
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"text.xml", text},
      {"noise.bin", noise},
      {"exact.xml", text.substr(0, 2 * chunk)},
      {"one.xml", text.substr(0, chunk)},
      {"one_more.xml", text.substr(0, chunk + 1)},
      {"mixed.bin", text.substr(0, chunk - 3) + noise.substr(0, chunk + 5)},
      {"pieces.xml", text.substr(0, chunk + ZipDeflate::piece)},
      {"pieces_less.xml", text.substr(0, chunk + ZipDeflate::piece - 1)},
      {"noise_tail.bin", text.substr(0, chunk) + noise.substr(0, ZipDeflate::piece + 9)},
  };
  const std::string zip = build(entries);
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(read_part(*pkg, name) == bytes) << name;
  TempDir dir;
  test::write_file(dir.file("chunked.zip"), zip);
  EXPECT_EQ(run("unzip -tq " + dir.file("chunked.zip") + " >/dev/null 2>&1").status, 0);

  // Handing the text over in pieces, drained at odd points, gives the same stream.
  ZipDeflate pieces;
  std::string pending;
  for (std::size_t at = 0; at < text.size(); at += 99991) {
    pending += text.substr(at, 99991);
    if (at % 3 != 0) continue;
    ASSERT_TRUE(pieces.drain(pending));
    EXPECT_LT(pending.size(), chunk);
  }
  ASSERT_TRUE(pieces.finish(pending));
  EXPECT_FALSE(pieces.finish(""));  // nothing may follow the end
  ZipOut z;
  ASSERT_TRUE(z.add_deflated("text.xml", std::move(pieces)));
  auto single = z.finish();
  ASSERT_TRUE(single);
  EXPECT_EQ(*single, build({{"text.xml", text}}));
  EXPECT_FALSE(ZipOut().add_deflated("unfinished.xml", ZipDeflate()));
}

// Collects what an archive hands over, failing from a given write on.
class PieceSink : public ZipSink {
 public:
  explicit PieceSink(std::size_t fail_at = SIZE_MAX) : fail_at_(fail_at) {}
  Result<void, IoError> write(std::string_view bytes) override {
    if (writes_++ >= fail_at_) return Err{IoError::zip("disk full")};
    bytes_ += bytes;
    return {};
  }
  const std::string& bytes() const { return bytes_; }
  std::size_t writes() const { return writes_; }

 protected:
  std::string& held() { return bytes_; }

 private:
  std::size_t fail_at_;
  std::size_t writes_ = 0;
  std::string bytes_;
};

// An archive handed to a sink entry by entry is the archive written into memory, byte for byte;
// a failing sink stops the archive with its error.
TEST(ZipWrite, SinkGetsTheSameArchive) {
  std::string big;
  for (int i = 0; big.size() < 2 * ZipDeflate::chunk + 777; ++i) big += "<v>" + std::to_string(i * 13) + "</v>";
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"[Content_Types].xml", "<Types/>"}, {"xl/worksheets/sheet1.xml", big}, {"xl/empty.bin", ""}};
  auto make = [&](ZipOut& z) -> Result<std::string, IoError> {
    for (const auto& [name, bytes] : entries) {
      if (name == "xl/worksheets/sheet1.xml") {
        ZipDeflate d = z.deflate();
        std::string pending = bytes;
        if (auto r = d.drain(pending); !r) return Err{std::move(r).error()};
        if (auto r = d.finish(pending); !r) return Err{std::move(r).error()};
        if (auto r = z.add_deflated(name, std::move(d)); !r) return Err{std::move(r).error()};
      } else if (auto r = z.add(name, bytes); !r) {
        return Err{std::move(r).error()};
      }
    }
    return z.finish();
  };
  ZipOut whole;
  const auto expected = make(whole);
  ASSERT_TRUE(expected);
  EXPECT_EQ(*expected, build(entries));
  PieceSink sink;
  ZipOut streamed(sink);
  const auto rest = make(streamed);
  ASSERT_TRUE(rest);
  EXPECT_EQ(*rest, "");
  EXPECT_GT(sink.writes(), 3u);
  EXPECT_TRUE(sink.bytes() == *expected);
  EXPECT_EQ(streamed.size(), expected->size());
  for (const std::size_t fail_at : {std::size_t{0}, std::size_t{2}, sink.writes() - 1}) {
    SCOPED_TRACE(fail_at);
    PieceSink failing(fail_at);
    ZipOut z(failing);
    const auto r = make(z);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "the file is not a valid zip package: disk full");
  }
}

// A sink that can go back, as a file can: streamed entries go to it as they are compressed.
class FileLikeSink : public PieceSink {
 public:
  bool can_rewrite() const override { return true; }
  Result<void, IoError> rewrite(std::uint64_t offset, std::string_view bytes) override {
    if (offset + bytes.size() > held().size()) return Err{IoError::zip("past the end")};
    held().replace(offset, bytes.size(), bytes);
    return {};
  }
};

// Each entry's local header as the central directory describes it: CRC, sizes and flags agree
// (a reader comparing the two refuses a package where they differ).
void expect_local_headers_agree(const std::string& zip, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::size_t central = central_record(zip, name);
    const std::size_t local = rd32(zip, central + 42);
    ASSERT_EQ(rd32(zip, local), 0x04034b50u);
    EXPECT_EQ(zip.substr(local + 6, 2), zip.substr(central + 8, 2));    // flags
    EXPECT_EQ(zip.substr(local + 14, 12), zip.substr(central + 16, 12));  // CRC and sizes
    EXPECT_EQ(zip.substr(local + 30, name.size()), name);
  }
}

// A streamed entry lies in the file ahead of the entries added before its turn, with the same
// bytes and the same central directory as the archive written whole; only one stream goes at a
// time, and nothing else is written while it is unfinished.
TEST(ZipWrite, StreamedEntriesGoAheadInTheFile) {
  std::string big;
  for (int i = 0; big.size() < 2 * ZipDeflate::chunk + 777; ++i) big += "<v>" + std::to_string(i * 13) + "</v>";
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"},
      {"xl/worksheets/sheet1.xml", big},   {"xl/worksheets/sheet2.xml", "<worksheet/>"},
      {"xl/styles.xml", "<styleSheet/>"}};
  const std::string whole = build(entries);
  // The sheets are made first and added in their turn, as the workbook writer does; the second
  // sheet's stream is asked for while the first is open, and holds its bytes.
  auto make = [&](ZipOut& z, std::vector<bool>& streamed) -> Result<std::string, IoError> {
    auto first = z.stream("xl/worksheets/sheet1.xml");
    if (!first) return Err{std::move(first).error()};
    auto second = z.stream("xl/worksheets/sheet2.xml");
    if (!second) return Err{std::move(second).error()};
    std::string pending = big;
    if (auto r = first->drain(pending); !r) return Err{std::move(r).error()};
    if (auto r = first->finish(pending); !r) return Err{std::move(r).error()};
    if (auto r = second->finish("<worksheet/>"); !r) return Err{std::move(r).error()};
    streamed = {first->streamed(), second->streamed()};
    for (const auto& [name, bytes] : entries) {
      Result<void, IoError> r = name == "xl/worksheets/sheet1.xml"   ? z.add_deflated(name, std::move(*first))
                                : name == "xl/worksheets/sheet2.xml" ? z.add_deflated(name, std::move(*second))
                                                                     : z.add(name, bytes);
      if (!r) return Err{std::move(r).error()};
    }
    return z.finish();
  };
  std::vector<bool> streamed;
  // Into memory, or a sink that cannot go back: nothing is streamed, the archive is as before.
  ZipOut in_memory;
  const auto held = make(in_memory, streamed);
  ASSERT_TRUE(held);
  EXPECT_EQ(streamed, (std::vector<bool>{false, false}));
  EXPECT_TRUE(*held == whole);
  PieceSink pipe;
  ZipOut piped(pipe);
  ASSERT_TRUE(make(piped, streamed));
  EXPECT_TRUE(pipe.bytes() == whole);

  FileLikeSink file;
  ZipOut z(file);
  const auto rest = make(z, streamed);
  ASSERT_TRUE(rest) << rest.error().text();
  EXPECT_EQ(streamed, (std::vector<bool>{true, false}));
  const std::string& zip = file.bytes();
  EXPECT_EQ(zip.size(), whole.size());
  EXPECT_EQ(z.size(), zip.size());
  EXPECT_EQ(rd32(zip, central_record(zip, "xl/worksheets/sheet1.xml") + 42), 0u);  // first in the file
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : entries) names.push_back(name);
  EXPECT_EQ(pkg->entry_names(), names);  // the central directory keeps the order of the turns
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(read_part(*pkg, name) == bytes) << name;
  expect_local_headers_agree(zip, names);
  TempDir dir;
  test::write_file(dir.file("streamed.zip"), zip);
  EXPECT_EQ(run("unzip -tq " + dir.file("streamed.zip") + " >/dev/null 2>&1").status, 0);

  // An entry added while a stream is unfinished would land inside it: refused.
  FileLikeSink other;
  ZipOut open(other);
  auto sheet = open.stream("xl/worksheets/sheet1.xml");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->streamed());
  const auto inside = open.add("xl/styles.xml", "<styleSheet/>");
  ASSERT_FALSE(inside);
  EXPECT_EQ(inside.error().text(),
            "the file is not a valid zip package: i/o error: an entry written while a streamed one is unfinished");
  // Its name is taken from the start.
  ASSERT_TRUE(sheet->finish("<worksheet/>"));
  EXPECT_FALSE(open.stream("XL/worksheets/SHEET1.xml"));
  EXPECT_FALSE(open.add_deflated("xl/worksheets/sheet2.xml", std::move(*sheet)));
}

TEST(ZipWrite, RefusesUnsafeAndDuplicateNames) {
  const char* bad[] = {"",         "/abs.xml",    "C:/x.xml",   "c:x.xml",     "a\\b.xml",   "a/../b.xml",
                       "a/./b.xml", "a//b.xml",    "..",         "x\x01y.xml", "tab\t.xml",  "bad\xFF.xml",
                       "del\x7F.xml", "c1\xC2\x9F.xml"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    ZipOut z;
    auto r = z.add(name, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Zip);
    EXPECT_EQ(r.error().text().rfind("the file is not a valid zip package: invalid Zip archive: invalid file name \"", 0),
              0u);
  }
  ZipOut z;
  ASSERT_TRUE(z.add("xl/a.xml", "1"));
  ASSERT_TRUE(z.add("xl/dir/", ""));
  auto dup = z.add("XL/A.xml", "2");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().text(), "the file is not a valid zip package: invalid Zip archive: duplicate file name: XL/A.xml");
}

TEST(ZipWrite, SanitizedNames) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"xl/media/image1.png", "xl/media/image1.png"},
      {"C:\\Windows\\evil.dll", "C_/Windows/evil.dll"},
      {"/../../etc/passwd", "etc/passwd"},
      {"a\x01" "b/./c\x7F.xml", "ab/c.xml"},
      {"x\xC2\x85y\xFF.bin", "xy.bin"},
      {"caf\xC3\xA9//d\xC3\xA9j\xC3\xA0.xml", "caf\xC3\xA9/d\xC3\xA9j\xC3\xA0.xml"},
      {"", "part"},
      {"../..", "part"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sanitize_entry_name(c.in), c.out);
    EXPECT_TRUE(is_safe_entry_name(sanitize_entry_name(c.in)));
  }
  std::string long_name(70000, 'a');
  long_name.replace(65534, 2, "\xC3\xA9");
  const std::string cut = sanitize_entry_name(long_name);
  EXPECT_EQ(cut.size(), 65534u);
  EXPECT_TRUE(is_safe_entry_name(cut));
}

TEST(ZipWrite, Zip64WhenEntriesPass65535) {
  EXPECT_FALSE(ZipOut::needs_zip64(4294967294ull));
  EXPECT_TRUE(ZipOut::needs_zip64(4294967295ull));
  ZipOut z;
  const std::size_t n = 70000;
  for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(z.add("e/" + std::to_string(i), i % 1000 ? "" : "x"));
  auto zip = z.finish();
  ASSERT_TRUE(zip);
  EXPECT_NE(zip->find("PK\x06\x06"), std::string::npos);
  TempDir dir;
  test::write_file(dir.file("many.zip"), *zip);
  EXPECT_EQ(run("unzip -tq " + dir.file("many.zip") + " >/dev/null 2>&1").status, 0);
  auto pkg = Package::open(*zip);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->entry_names().size(), n);
  EXPECT_EQ(read_part(*pkg, "e/69000"), "x");
}

TEST(ZipRead, EntryCountLimit) {
  for (const std::size_t n : {std::size_t{200000}, std::size_t{200001}}) {
    SCOPED_TRACE(n);
    ZipOut z;
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(z.add(std::to_string(i), ""));
    auto zip = z.finish();
    ASSERT_TRUE(zip);
    auto pkg = Package::open(*zip);
    if (n == 200000) {
      ASSERT_TRUE(pkg);
      EXPECT_TRUE(pkg->has("199999"));
    } else {
      ASSERT_FALSE(pkg);
      EXPECT_EQ(pkg.error().text(), "the file is too large: 200001 zip entries");
    }
  }
}

class ToolArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    payload_ = "<worksheet>";
    for (int i = 0; i < 3000; ++i) payload_ += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
    payload_ += "</worksheet>";
    test::write_file(dir_.file("sheet.xml"), payload_);
  }
  void expect_reads(const std::string& archive, const std::string& name) {
    const std::string bytes = test::read_file(archive);
    ASSERT_FALSE(bytes.empty()) << archive;
    auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg) << pkg.error().text();
    EXPECT_EQ(read_part(*pkg, name), payload_);
  }
  bool python(const std::string& script) {
    test::write_file(dir_.file("make.py"), script);
    return run("cd " + dir_.path() + " && python3 make.py 2>&1").status == 0;
  }
  TempDir dir_;
  std::string payload_;
};

TEST_F(ToolArchives, ZipCommand) {
  const std::string d = dir_.path();
  struct Case {
    const char* what;
    std::string command, archive, entry;
  } cases[] = {
      {"stored", "zip -q -X -0 stored.zip sheet.xml", "stored.zip", "sheet.xml"},
      {"deflated", "zip -q -X -9 deflated.zip sheet.xml", "deflated.zip", "sheet.xml"},
      // Written to a pipe, zip cannot seek back and follows the data with a descriptor.
      {"data descriptor", "zip -q -X - - < sheet.xml | cat > streamed.zip", "streamed.zip", "-"},
      {"zip64", "zip -q -X -fz z64.zip sheet.xml", "z64.zip", "sheet.xml"},
      {"prefixed", "zip -q -X plain.zip sheet.xml && (printf 'stub'; cat plain.zip) > prefixed.zip", "prefixed.zip",
       "sheet.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run("cd " + d + " && " + c.command).status, 0);
    expect_reads(dir_.file(c.archive), c.entry);
  }
  EXPECT_TRUE(test::read_file(dir_.file("streamed.zip"))[6] & 0x08);
}

TEST_F(ToolArchives, PythonZipfile) {
  ASSERT_TRUE(python(R"(
import zipfile, io
data = open('sheet.xml', 'rb').read()
for name, method in (('py_stored.zip', zipfile.ZIP_STORED), ('py_deflated.zip', zipfile.ZIP_DEFLATED)):
    with zipfile.ZipFile(name, 'w', method) as z:
        z.writestr('xl/sheet.xml', data)
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
with open('py_stream.zip', 'wb') as f:
    with zipfile.ZipFile(Unseekable(f), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('xl/sheet.xml', data)
with zipfile.ZipFile('py_zip64.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('xl/sheet.xml', 'w', force_zip64=True) as e:
        e.write(data)
with zipfile.ZipFile('py_many.zip', 'w') as z:
    for i in range(66000):
        z.writestr('n/%d' % i, b'')
    z.writestr('xl/sheet.xml', data)
)"));
  for (const char* name : {"py_stored.zip", "py_deflated.zip", "py_stream.zip", "py_zip64.zip", "py_many.zip"}) {
    SCOPED_TRACE(name);
    expect_reads(dir_.file(name), "xl/sheet.xml");
  }
  // Data descriptors really were used: the local header of the streamed archive has flag bit 3.
  const std::string streamed = test::read_file(dir_.file("py_stream.zip"));
  EXPECT_TRUE(streamed[6] & 0x08);
}

TEST_F(ToolArchives, DuplicateNamesAndLookup) {
  ASSERT_TRUE(python(R"(
import zipfile, warnings
warnings.simplefilter('ignore')
with zipfile.ZipFile('dup.zip', 'w') as z:
    z.writestr('xl/workbook.xml', b'wb')
    z.writestr('a.xml', b'first')
    z.writestr('A.xml', b'second')
)"));
  const std::string bytes = test::read_file(dir_.file("dup.zip"));
  auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(read_part(*pkg, "A.xml"), "first");
  EXPECT_EQ(read_part(*pkg, "a.xml"), "first");
  for (const char* name : {"XL/Workbook.xml", "/xl/workbook.xml", "xl\\workbook.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_part(*pkg, name), "wb");
  }
  auto missing = pkg->read("xl/./workbook.xml");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_FALSE(pkg->has("xl/./workbook.xml"));
  EXPECT_EQ(pkg->total(), 16u);
}

TEST_F(ToolArchives, EncryptedEntry) {
  ASSERT_EQ(run("cd " + dir_.path() + " && zip -q -X -P secret enc.zip sheet.xml").status, 0);
  const std::string bytes = test::read_file(dir_.file("enc.zip"));
  auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(read_error(*pkg, "sheet.xml"),
            "the file is not a valid zip package: sheet.xml: unsupported Zip archive: encrypted entries are not "
            "supported");
}

TEST(ZipRead, DeclaredSizeOverTheCapFailsBeforeInflating) {
  std::string zip = build({{"xl/big.xml", std::string(1000, 'a')}});
  const std::size_t rec = central_record(zip, "xl/big.xml");
  wr32(zip, rec + 24, 600000000);
  // Spoil the data too: only the declared size may decide, nothing is inflated.
  const std::size_t data = 30 + std::strlen("xl/big.xml");
  zip[data] = '\xFF';
  zip[data + 1] = '\xFF';
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(read_error(*pkg, "xl/big.xml"), "the file is too large: xl/big.xml expands to 600000000 bytes");
  EXPECT_EQ(pkg->total(), 0u);
}

TEST(ZipRead, LyingSizesAreCaughtByCounting) {
  std::string zip = build({{"p.xml", std::string(120, 'b')}});
  wr32(zip, central_record(zip, "p.xml") + 24, 50);
  // The local header may say anything (it is zero when a data descriptor follows).
  wr32(zip, 18, 0);
  wr32(zip, 22, 7);
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(read_error(*pkg, "p.xml", 100), "the file is too large: p.xml expands to more than 100 bytes");
  EXPECT_EQ(read_error(*pkg, "p.xml"),
            "the file is not a valid zip package: p.xml: invalid Zip archive: entry size does not match its header");
  EXPECT_EQ(pkg->total(), 0u);
}

// A declared size the compressed bytes cannot reach is not reserved up front; the part still reads
// or fails exactly as its stream decides, and a part compressed close to DEFLATE's limit reads whole.
TEST(ZipRead, DeclaredSizeBeyondWhatTheStreamCanGive) {
  std::string zip = build({{"p.xml", std::string(120, 'b')}, {"runs.xml", std::string(3'000'000, 'a')}});
  wr32(zip, central_record(zip, "p.xml") + 24, 10'000'000);
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(read_error(*pkg, "p.xml"),
            "the file is not a valid zip package: p.xml: invalid Zip archive: entry size does not match its header");
  auto runs = pkg->read("runs.xml");
  ASSERT_TRUE(runs && *runs);
  EXPECT_EQ(**runs, std::string(3'000'000, 'a'));
}

TEST(ZipRead, DamagedArchives) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string open_error;
  } cases[] = {
      {"empty", "", "the file is not a valid zip package: invalid Zip archive: could not find central directory end"},
      {"text", std::string(100, 'x'),
       "the file is not a valid zip package: invalid Zip archive: could not find central directory end"},
      {"truncated", build({{"a", "b"}}).substr(20),
       "the file is not a valid zip package: invalid Zip archive: central directory offset is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto pkg = Package::open(c.bytes);
    ASSERT_FALSE(pkg);
    EXPECT_EQ(pkg.error().text(), c.open_error);
  }

  std::string zip = build({{"a.txt", "hello hello hello"}, {"b.txt", "x"}});
  std::string bad_crc = zip;
  wr32(bad_crc, central_record(bad_crc, "a.txt") + 16, rd32(bad_crc, central_record(bad_crc, "a.txt") + 16) ^ 1);
  auto pkg = Package::open(bad_crc);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(read_error(*pkg, "a.txt"), "the file is not a valid zip package: a.txt: invalid checksum");

  std::string bad_local = zip;
  wr32(bad_local, central_record(bad_local, "b.txt") + 42, 3);
  auto pkg2 = Package::open(bad_local);
  ASSERT_TRUE(pkg2);
  EXPECT_EQ(read_error(*pkg2, "b.txt"),
            "the file is not a valid zip package: b.txt: invalid Zip archive: invalid local file header");
  // A failed read leaves the package usable.
  EXPECT_EQ(read_part(*pkg2, "a.txt"), "hello hello hello");
  // The reader says what kind of fault it met, so callers need not read its text.
  auto reader = ZipReader::open(bad_local, 10);
  ASSERT_TRUE(reader);
  auto located = reader->open_entry(1);
  ASSERT_FALSE(located);
  EXPECT_EQ(located.error().kind, ZipEntryError::Kind::Invalid);
  std::string stored_oddly = zip;
  wr16(stored_oddly, central_record(stored_oddly, "a.txt") + 10, 12);  // bzip2
  auto odd = ZipReader::open(stored_oddly, 10);
  ASSERT_TRUE(odd);
  auto unsupported = odd->open_entry(0);
  ASSERT_FALSE(unsupported);
  EXPECT_EQ(unsupported.error().kind, ZipEntryError::Kind::Unsupported);
  EXPECT_EQ(unsupported.error().text, "unsupported Zip archive: compression method 12 is not supported");
}

// An entry read through its stream in pieces of `step` bytes, inflated whole first when allowed:
// the bytes read, then the error that ended the stream or "end".
std::string stream_outcome(const std::string& zip, bool whole, std::size_t step) {
  auto reader = ZipReader::open(zip, 10);
  if (!reader) return "open: " + reader.error().text;
  auto data = reader->open_entry(0);
  if (!data) return "entry: " + data.error().text;
  ZipEntryStream zs = reader->stream(0, *data);
  if (whole) zs.allow_whole(std::uint64_t{1} << 30);
  std::string out;
  for (;;) {
    auto got = zs.read(out, step);
    if (!got) return out + " | " + got.error();
    if (*got == 0) return out + " | end, " + std::to_string(zs.produced());
  }
}

// An entry inflated whole reads exactly as one inflated piece by piece, whatever its damage: the
// same bytes in the same pieces, the same checks and the same error at the same point.
TEST(ZipRead, WholeInflateReadsAsPieces) {
  std::string text;
  for (int i = 0; i < 40'000; ++i) text += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919 % 10007) + "</v></c>";
  const std::string honest = build({{"p.xml", text}});
  const std::size_t record = central_record(honest, "p.xml");
  const std::uint32_t csize = rd32(honest, record + 20), usize = rd32(honest, record + 24);
  auto with = [&](std::size_t at, std::uint32_t v) {
    std::string z = honest;
    wr32(z, record + at, v);
    return z;
  };
  // The compressed bytes start after the local header's 30 bytes and the name.
  auto damaged = [&](std::size_t into) {
    std::string z = honest;
    z[30 + 5 + into] = static_cast<char>(z[30 + 5 + into] ^ 0x5A);
    return z;
  };
  struct Case {
    const char* what;
    std::string zip;
  } cases[] = {
      {"honest", honest},
      {"declares less", with(24, usize - 100)},
      {"declares more", with(24, usize + 100)},
      {"declares nothing", with(24, 0)},
      {"bad checksum", with(16, rd32(honest, record + 16) ^ 1)},
      {"cut short", with(20, csize / 2)},
      {"cut to a byte", with(20, 1)},
      {"damaged early", damaged(3)},
      {"damaged midway", damaged(csize / 2)},
      {"damaged at the end", damaged(csize - 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t step : {std::size_t{1000}, std::size_t{1} << 20}) {
      const std::string pieces = stream_outcome(c.zip, false, step);
      EXPECT_EQ(stream_outcome(c.zip, true, step), pieces);
      if (std::string_view(c.what) == "honest") EXPECT_EQ(pieces, text + " | end, " + std::to_string(text.size()));
    }
  }
}

// A one-entry archive around a raw DEFLATE stream made by zlib at level 1, which is much faster
// than the writer's level 6 on the large inputs of the budget test.
std::string fast_zip(const std::string& name, const std::string& bytes, const std::string& second) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string packed(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  auto le = [](std::string& s, std::uint64_t v, int n) {
    // Fields wider than the value (the central header's ten zero bytes) are padded with zeros:
    // a shift by 64 or more bits is undefined.
    for (int i = 0; i < n; ++i) s += static_cast<char>(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
  };
  std::string zip, cd;
  auto add = [&](const std::string& n, const std::string& data, std::uint32_t c, std::uint64_t usize, int method) {
    const std::size_t offset = zip.size();
    for (std::string* s : {&zip, &cd}) {
      const bool central = s == &cd;
      le(*s, central ? 0x02014b50 : 0x04034b50, 4);
      if (central) le(*s, 20, 2);
      le(*s, 20, 2);
      le(*s, 0, 2);
      le(*s, method, 2);
      le(*s, 0, 2);
      le(*s, 0x21, 2);
      le(*s, c, 4);
      le(*s, data.size(), 4);
      le(*s, usize, 4);
      le(*s, n.size(), 2);
      le(*s, 0, 2);
      if (central) {
        le(*s, 0, 10);  // comment length, disk, internal and external attributes
        le(*s, offset, 4);
      }
      *s += n;
    }
    zip += data;
  };
  add(name, packed, crc, bytes.size(), 8);
  add("xl/small.bin", second, crc32(0, reinterpret_cast<const Bytef*>(second.data()), static_cast<uInt>(second.size())),
      second.size(), 0);
  const std::size_t cd_offset = zip.size();
  zip += cd;
  le(zip, 0x06054b50, 4);
  le(zip, 0, 4);
  le(zip, 2, 2);
  le(zip, 2, 2);
  le(zip, cd.size(), 4);
  le(zip, cd_offset, 4);
  le(zip, 0, 2);
  return zip;
}

// An entry inflated whole gives back the pages it has served while it is read: what comes out
// is still every byte in order, in pieces that straddle the pages given back, with the checks at
// the end. Several release steps' worth of text, none of it zero, shows a page dropped too soon.
TEST(ZipRead, WholeInflateGivingBackServedPagesKeepsEveryByte) {
  std::string text;
  text.reserve(std::size_t{19} << 20);
  for (std::int64_t i = 0; text.size() < (std::size_t{18} << 20); ++i)
    text += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i * 7919 % 10007) + "</v></c></row>";
  const std::string zip = fast_zip("xl/worksheets/sheet1.xml", text, "x");
  EXPECT_TRUE(stream_outcome(zip, true, (std::size_t{1} << 20) + 7) == text + " | end, " + std::to_string(text.size()));
}

TEST(ZipRead, PackageBudgetOf1GiB) {
  const std::string big(300'000'000, '\0');
  const std::string zip = fast_zip("xl/big.bin", big, std::string(1000, 's'));
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  for (int i = 0; i < 3; ++i) {
    auto r = pkg->read("xl/big.bin");
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->size(), big.size());
  }
  EXPECT_EQ(pkg->total(), 900'000'000u);
  EXPECT_EQ(read_error(*pkg, "xl/big.bin"), "the file is too large: package expands to more than 1 GB");
  EXPECT_EQ(pkg->total(), 900'000'000u);
  EXPECT_EQ(read_part(*pkg, "xl/small.bin"), std::string(1000, 's'));
}

}  // namespace
}  // namespace quorvane
