// The DEFLATE block walk that joins compressed chunks: it must find exactly the boundaries and
// size an inflater finds, on every kind of block, and refuse what is cut short or damaged. The
// end of a stream of one block, read from its last bits, must be the end an inflater finds.
#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "formats/package/deflate_blocks.h"

namespace quorvane {
namespace {

// What zlib reports for the stream: the final block's start, the end and the size.
std::optional<DeflateEnds> inflated_ends(const std::string& packed) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  std::vector<unsigned char> sink(1 << 16);
  z.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  DeflateEnds ends;
  bool ended = false;
  while (!ended) {
    z.next_out = sink.data();
    z.avail_out = static_cast<uInt>(sink.size());
    if (inflate(&z, Z_BLOCK) != Z_OK) break;
    if (z.data_type & 128) {
      const std::uint64_t bit = (packed.size() - z.avail_in) * 8 - static_cast<unsigned>(z.data_type & 63);
      if (z.data_type & 64) {
        ends.end = bit;
        ended = true;
      } else {
        ends.last_block = bit;
      }
    } else if (z.avail_in == 0 && z.avail_out != 0) {
      break;
    }
  }
  ends.size = z.total_out;
  inflateEnd(&z);
  if (!ended) return std::nullopt;
  return ends;
}

std::string with_libdeflate(const std::string& text, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  std::string out(libdeflate_deflate_compress_bound(c, text.size()), '\0');
  out.resize(libdeflate_deflate_compress(c, text.data(), text.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// zlib gives the block kinds libdeflate seldom makes: stored (level 0) and fixed codes.
std::string with_zlib(const std::string& text, int level, int strategy) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
  std::string out(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<unsigned char*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<std::string> samples() {
  std::string xml;
  for (int i = 0; xml.size() < 700'000; ++i)
    xml += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 0.37) + "</v></c></row>";
  std::string noise(300'000, '\0');
  std::uint64_t x = 88172645463325252ull;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x);
  }
  return {"", "a", std::string(100'000, 'z'), xml, noise, xml.substr(0, 50'000) + noise.substr(0, 70'000) + xml};
}

TEST(DeflateBlocks, AgreesWithInflate) {
  for (const std::string& text : samples()) {
    std::vector<std::string> streams;
    for (const int level : {1, 2, 6, 12}) streams.push_back(with_libdeflate(text, level));
    streams.push_back(with_zlib(text, 0, Z_DEFAULT_STRATEGY));
    streams.push_back(with_zlib(text, 6, Z_FIXED));
    streams.push_back(with_zlib(text, 1, Z_HUFFMAN_ONLY));
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const auto walked = deflate_ends(streams[i]);
      const auto inflated = inflated_ends(streams[i]);
      ASSERT_TRUE(inflated) << i;
      ASSERT_TRUE(walked) << "stream " << i << " of a text of " << text.size();
      EXPECT_EQ(walked->last_block, inflated->last_block) << i;
      EXPECT_EQ(walked->end, inflated->end) << i;
      EXPECT_EQ(walked->size, text.size()) << i;
    }
  }
}

TEST(DeflateBlocks, RefusesCutAndDamagedStreams) {
  const std::string text = samples()[3].substr(0, 40'000);
  const std::string packed = with_libdeflate(text, 2);
  for (std::size_t n = 0; n < packed.size(); n += 1 + n / 50)
    EXPECT_FALSE(deflate_ends(packed.substr(0, n))) << n;
  EXPECT_FALSE(deflate_ends(std::string("\x07", 1)));  // block type 3
  EXPECT_FALSE(deflate_ends(std::string("\x01\x05\x00\x00\x00", 5)));  // stored length without its complement
  // Flipped bits never crash the walk, and what it accepts zlib accepts alike.
  std::uint64_t x = 1;
  for (int round = 0; round < 300; ++round) {
    std::string bad = packed;
    for (int k = 0; k < 3; ++k) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      bad[x % bad.size()] ^= static_cast<char>(1u << (x >> 40) % 8);
    }
    const auto walked = deflate_ends(bad);
    const auto inflated = inflated_ends(bad);
    if (!walked || !inflated) continue;
    EXPECT_EQ(walked->end, inflated->end);
    EXPECT_EQ(walked->size, inflated->size);
  }
}

// Whenever the end of a lone block is read from its last bits, it is the inflater's end; streams
// of several blocks and blocks without dynamic codes are left to the walk.
TEST(DeflateBlocks, LoneBlockEndAgreesWithInflate) {
  std::vector<std::string> texts = samples();
  // Short texts whose end-of-block codes end in every number of zero bits, and texts of one
  // repeated byte, whose codes are the shortest possible.
  for (int n = 1; n < 400; n += 7) texts.push_back(samples()[3].substr(static_cast<std::size_t>(n) * 97, 200 + n * 13));
  for (const int n : {2, 3, 40, 5000}) texts.push_back(std::string(static_cast<std::size_t>(n), 'q'));
  int found = 0;
  for (const std::string& text : texts) {
    struct Case {
      std::string stream;
      bool lone_dynamic;  // one block with dynamic codes
    };
    std::vector<Case> cases;
    for (const int level : {1, 6, 12}) cases.push_back({with_libdeflate(text, level), false});
    cases.push_back({with_zlib(text, 0, Z_DEFAULT_STRATEGY), false});
    cases.push_back({with_zlib(text, 6, Z_FIXED), false});
    cases.push_back({with_zlib(text, 1, Z_HUFFMAN_ONLY), false});
    for (Case& c : cases) {
      const auto inflated = inflated_ends(c.stream);
      ASSERT_TRUE(inflated);
      const auto b = static_cast<unsigned char>(c.stream[0]);
      c.lone_dynamic = inflated->last_block == 0 && (b & 7) == 0b101;
      const auto lone = deflate_lone_block_end(c.stream);
      if (!c.lone_dynamic) {
        EXPECT_FALSE(lone) << "a text of " << text.size();
        continue;
      }
      if (!lone) continue;  // an end-of-block code of zeros alone
      ++found;
      EXPECT_EQ(*lone, inflated->end) << "a text of " << text.size();
    }
  }
  EXPECT_GT(found, 100);
  // Sheet text of one piece comes out of the fastest level as one block whose end is read.
  for (const std::string& text : {samples()[3].substr(0, 70'534), samples()[3].substr(300'000, 70'000)}) {
    const std::string packed = with_libdeflate(text, 1);
    const auto lone = deflate_lone_block_end(packed);
    ASSERT_TRUE(lone);
    EXPECT_EQ(*lone, inflated_ends(packed)->end);
  }
  EXPECT_FALSE(deflate_lone_block_end(""));
  EXPECT_FALSE(deflate_lone_block_end(std::string("\x05", 1)));
}

}  // namespace
}  // namespace quorvane
