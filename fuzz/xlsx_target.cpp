// The XLSX reader on packages mutated part by part: the mutator unpacks the package, mutates the
// bytes of one part and packs it again, so the archive stays readable and the mutations reach
// the XML of the parts instead of dying in the ZIP layer.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package/zip.h"
#include "formats/xlsx/xlsx_read.h"
#include "fuzz/fuzz_target.h"

QV_FUZZ_TARGET(xlsx) {
  auto read = quorvane::read_xlsx(bytes);
  (void)read;
}

#ifndef QV_FUZZ_REPLAY
#include <libdeflate.h>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

// The mutator packs every mutant again, and each archive allocates a compressor of about a
// megabyte. Under AddressSanitizer a block that large is mapped fresh, given shadow memory, and
// unmapped when it leaves quarantine, which cost more than reading the package. Blocks of
// libdeflate are kept here for the next one of the same size instead; libdeflate is not
// instrumented, so no check is lost by it.
struct Block {
  void* at = nullptr;
  std::size_t size = 0;
};
std::array<Block, 4> spare_blocks;
constexpr std::size_t block_header = 16;  // keeps the block's size; malloc's alignment stays

void* deflate_malloc(std::size_t size) {
  for (Block& b : spare_blocks)
    if (b.at && b.size == size) {
      void* at = b.at;
      b.at = nullptr;
      return static_cast<char*>(at) + block_header;
    }
  auto* at = static_cast<char*>(std::malloc(size + block_header));
  if (!at) return nullptr;
  std::memcpy(at, &size, sizeof size);
  return at + block_header;
}

void deflate_free(void* p) {
  if (!p) return;
  char* at = static_cast<char*>(p) - block_header;
  std::size_t size = 0;
  std::memcpy(&size, at, sizeof size);
  for (Block& b : spare_blocks)
    if (!b.at) {
      b = {at, size};
      return;
    }
  std::free(at);
}

// Parts bigger than this are left alone, so that one mutation stays cheap.
constexpr std::size_t max_part = 1 << 20;

struct Part {
  std::string name;
  std::string bytes;
};

bool unpack(std::string_view zip, std::vector<Part>& parts) {
  auto reader = quorvane::ZipReader::open(zip, 4096);
  if (!reader) return false;
  for (std::size_t i = 0; i < reader->size(); ++i) {
    auto raw = reader->open_entry(i);
    if (!raw) return false;
    auto data = reader->inflate(i, *raw, max_part, max_part);
    if (!data) return false;
    parts.push_back({reader->entry(i).name, std::move(*data)});
  }
  return !parts.empty();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Before any compressor or decompressor exists, as libdeflate asks.
  libdeflate_set_memory_allocator(deflate_malloc, deflate_free);
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::vector<Part> parts;
  if (!unpack(std::string_view(reinterpret_cast<const char*>(data), size), parts))
    return LLVMFuzzerMutate(data, size, max_size);
  Part& part = parts[seed % parts.size()];
  // Growth is bounded by the input bound too: a part that packs small can still unpack huge,
  // and reading it would then cost every later execution that starts from it.
  const std::size_t room =
      std::max(part.bytes.size(), std::min({max_part, part.bytes.size() * 2 + 64, max_size * 8}));
  std::string& b = part.bytes;
  const std::size_t used = b.size();
  b.resize(room);
  b.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(b.data()), used, room));
  quorvane::ZipOut out;
  for (const Part& p : parts)
    if (!out.add(p.name, p.bytes)) return LLVMFuzzerMutate(data, size, max_size);
  auto packed = out.finish();
  if (!packed || packed->size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, packed->data(), packed->size());
  return packed->size();
}
#endif
