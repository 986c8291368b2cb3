// Block pool: blocks of every size are distinct and keep their bytes; slabs go back when emptied.
#include "core/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

TEST(BlockPool, BlocksOfEverySizeKeepTheirBytesAndGoBack) {
  const std::size_t before = block_pool::mapped_bytes();
  // Sizes at and around the pool's steps and limit, enough of each to fill more than one slab.
  const std::size_t sizes[] = {1, 48, 64, 65, 480, 512, 4095, 4096, 4097, 100000};
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  for (const std::size_t size : sizes) {
    const std::size_t count = size <= block_pool::max_block ? (std::size_t{5} << 20) / size / 2 + 1 : 8;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 20000); ++i) {
      auto* p = static_cast<unsigned char*>(block_pool::allocate(size));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
      std::memset(p, static_cast<int>(blocks.size() & 0xff), size);
      blocks.emplace_back(p, size);
    }
  }
  // Every other block released and taken again, so freed blocks are reused among live ones.
  for (std::size_t i = 0; i < blocks.size(); i += 2) block_pool::release(blocks[i].first, blocks[i].second);
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i].first = static_cast<unsigned char*>(block_pool::allocate(blocks[i].second));
    std::memset(blocks[i].first, static_cast<int>(i & 0xff), blocks[i].second);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto [p, size] = blocks[i];
    const auto want = static_cast<unsigned char>(i & 0xff);
    ASSERT_TRUE(p[0] == want && p[size - 1] == want) << "block " << i << " of " << size << " bytes overwritten";
  }
  for (const auto& [p, size] : blocks) block_pool::release(p, size);
  // At most a slab per size used and the two spare ones stay mapped: the pooled sizes above take
  // seven sizes of block (blocks step by 16 bytes; 4095 and 4096 share one).
  EXPECT_LE(block_pool::mapped_bytes(), before + (std::size_t{(7 + 2) * 2} << 20));
}

TEST(BlockPool, EmptiedSlabsGoBackButAGrowingRowDoesNotChurn) {
  const std::size_t before = block_pool::mapped_bytes();
  std::vector<void*> blocks;
  for (int i = 0; i < 200000; ++i) blocks.push_back(block_pool::allocate(192));  // 38 MB
  if (before != 0 || block_pool::mapped_bytes() != 0)  // zero when the pool is off (sanitizers)
    EXPECT_GE(block_pool::mapped_bytes(), std::size_t{36} << 20);
  for (void* b : blocks) block_pool::release(b, 192);
  EXPECT_LE(block_pool::mapped_bytes(), before + (std::size_t{6} << 20));
  // A block taken and given back alone, again and again, keeps its slab: nothing is mapped anew.
  const std::size_t settled = block_pool::mapped_bytes();
  for (int i = 0; i < 1000; ++i) {
    void* a = block_pool::allocate(200);
    void* b = block_pool::allocate(300);
    block_pool::release(a, 200);
    block_pool::release(b, 300);
  }
  EXPECT_LE(block_pool::mapped_bytes(), settled + (std::size_t{4} << 20));
}

// An undo step dropped while the workbook lives: its slabs stay for the next edit's copies, and
// go back once the blocks that justified keeping them are gone too.
TEST(BlockPool, SlabsEmptiedAmongManyInUseAreKeptForTheNext) {
  const std::size_t before = block_pool::mapped_bytes();
  std::vector<void*> live, step;
  for (int i = 0; i < 420000; ++i) live.push_back(block_pool::allocate(192));  // 80 MB
  for (int i = 0; i < 42000; ++i) step.push_back(block_pool::allocate(192));   // 8 MB
  const std::size_t full = block_pool::mapped_bytes();
  for (void* b : step) block_pool::release(b, 192);
  if (full != 0) EXPECT_EQ(block_pool::mapped_bytes(), full);  // zero when the pool is off
  for (void*& b : step) b = block_pool::allocate(192);
  EXPECT_EQ(block_pool::mapped_bytes(), full);
  for (void* b : step) block_pool::release(b, 192);
  for (void* b : live) block_pool::release(b, 192);
  EXPECT_LE(block_pool::mapped_bytes(), before + (std::size_t{6} << 20));
}

// A recalculation beside an undo snapshot copies every row it writes into and drops the copies
// later: a copy as large as the workbook, made and dropped again and again, maps nothing anew.
TEST(BlockPool, ACopyAsLargeAsWhatIsInUseIsKeptForTheNext) {
  const std::size_t before = block_pool::mapped_bytes();
  std::vector<void*> live, copy;
  for (int i = 0; i < 210000; ++i) live.push_back(block_pool::allocate(256));  // 54 MB
  for (int i = 0; i < 210000; ++i) copy.push_back(block_pool::allocate(256));
  const std::size_t full = block_pool::mapped_bytes();
  for (int round = 0; round < 3; ++round) {
    for (void* b : copy) block_pool::release(b, 256);
    EXPECT_EQ(block_pool::mapped_bytes(), full) << round;
    for (void*& b : copy) b = block_pool::allocate(256);
    EXPECT_EQ(block_pool::mapped_bytes(), full) << round;
  }
  for (void* b : copy) block_pool::release(b, 256);
  for (void* b : live) block_pool::release(b, 256);
  EXPECT_LE(block_pool::mapped_bytes(), before + (std::size_t{6} << 20));
}

// Trimming gives back every slab without a block, kept empty or a size's last with room, and
// leaves blocks in use where they are; the sizes counted say what is in use.
TEST(BlockPool, TrimGivesBackSlabsWithoutBlocks) {
  if (block_pool::mapped_bytes() == 0 && block_pool::usage().empty()) {
    void* probe = block_pool::allocate(64);
    const bool off = block_pool::mapped_bytes() == 0;
    block_pool::release(probe, 64);
    if (off) GTEST_SKIP() << "the pool is off (sanitizers)";
  }
  const std::size_t kept_size = 3920, dropped_size = 3904;  // sizes no other test takes
  const auto find = [](std::size_t block) {
    for (const block_pool::ClassUse& u : block_pool::usage())
      if (u.block == block) return u;
    return block_pool::ClassUse{block, 0, 0};
  };
  std::vector<void*> kept, dropped;
  for (int i = 0; i < 3000; ++i) dropped.push_back(block_pool::allocate(dropped_size));  // 6 slabs
  for (int i = 0; i < 700; ++i) kept.push_back(block_pool::allocate(kept_size));
  std::memset(kept.back(), 0x5a, kept_size);
  EXPECT_EQ(find(kept_size).live, 700u);
  EXPECT_EQ(find(dropped_size).live, 3000u);
  for (void* b : dropped) block_pool::release(b, dropped_size);
  for (int i = 0; i < 600; ++i) {  // the slab still holding blocks stays
    block_pool::release(kept[i], kept_size);
    kept[i] = nullptr;
  }
  const std::size_t before = block_pool::mapped_bytes();
  EXPECT_GT(find(dropped_size).mapped, 0u);
  block_pool::trim();
  EXPECT_EQ(find(dropped_size).mapped, 0u);
  EXPECT_EQ(find(kept_size).live, 100u);
  EXPECT_GT(find(kept_size).mapped, 0u);
  EXPECT_LE(block_pool::mapped_bytes() + (std::size_t{2} << 20), before);
  EXPECT_EQ(static_cast<unsigned char*>(kept.back())[kept_size - 1], 0x5a);
  // A trimmed size maps anew when asked again.
  void* again = block_pool::allocate(dropped_size);
  EXPECT_EQ(find(dropped_size).live, 1u);
  block_pool::release(again, dropped_size);
  for (void* b : kept)
    if (b) block_pool::release(b, kept_size);
}

TEST(BlockPool, ContainersAndSharedTextsUseIt) {
  std::vector<std::uint64_t, BlockAllocator<std::uint64_t>> v;
  for (std::uint64_t i = 0; i < 100000; ++i) v.push_back(i * 3);
  std::uint64_t sum = 0;
  for (const std::uint64_t x : v) sum += x;
  EXPECT_EQ(sum, 3 * (99999ull * 100000 / 2));
  auto copy = v;
  v.clear();
  v.shrink_to_fit();
  EXPECT_EQ(copy.back(), 299997u);

  auto text = std::allocate_shared<const std::string>(BlockAllocator<std::string>(), "pooled text");
  std::shared_ptr<const std::string> other = text;
  text.reset();
  EXPECT_EQ(*other, "pooled text");
}

}  // namespace
}  // namespace quorvane
