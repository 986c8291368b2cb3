// Tests for the memory taken from the system: aligned mappings and huge room.
#include "core/platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace quorvane::platform {
namespace {

TEST(PlatformMemory, MappingsAndHugeRoomAreAlignedAndUsable) {
  struct Case {
    std::size_t bytes;
    std::size_t alignment;
  };
  const Case cases[] = {{4096, 4096}, {huge_page, huge_page}, {3 * huge_page, huge_page}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto* p = static_cast<unsigned char*>(map_aligned(c.bytes, c.alignment));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.alignment, 0u);
    EXPECT_TRUE(std::all_of(p, p + c.bytes, [](unsigned char b) { return b == 0; })) << "fresh mappings are zeroed";
    p[c.bytes - 1] = 7;
    unmap(p, c.bytes);
  }
  // Huge room rounds up to whole huge pages and may be written to its rounded end.
  auto* room = static_cast<unsigned char*>(huge_room(huge_page + 1));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % huge_page, 0u);
  room[2 * huge_page - 1] = 1;
  free_huge_room(room, huge_page + 1);
  // Advice over a block too small to hold a whole huge page, or a null one, is harmless.
  unsigned char small[64] = {};
  advise_huge_interior(small, sizeof small);
  advise_huge_interior(nullptr, 4 * huge_page);
}

}  // namespace
}  // namespace quorvane::platform
