// The keyed style hash (SipHash-1-3) and its random keys.
#include "model/style_hash.h"

#include <openssl/rand.h>

#include <bit>

namespace quorvane {
namespace {

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

}  // namespace

HashKeys HashKeys::random() {
  unsigned char buf[16] = {};
  HashKeys keys;
  // Without random bytes the keys stay fixed: hashing still works, only the protection
  // against prepared collisions is lost, which is no reason to refuse a workbook.
  if (RAND_bytes(buf, sizeof buf) == 1) {
    std::memcpy(&keys.k0, buf, 8);
    std::memcpy(&keys.k1, buf + 8, 8);
  }
  return keys;
}

StyleHasher::StyleHasher(HashKeys keys)
    : v0_(keys.k0 ^ 0x736f6d6570736575ULL),
      v1_(keys.k1 ^ 0x646f72616e646f6dULL),
      v2_(keys.k0 ^ 0x6c7967656e657261ULL),
      v3_(keys.k1 ^ 0x7465646279746573ULL) {}

void StyleHasher::compress(std::uint64_t m) {
  v3_ ^= m;
  sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= m;
}

void StyleHasher::bytes(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  total_ += n;
  for (std::size_t i = 0; i < n; ++i) {
    tail_ |= std::uint64_t(p[i]) << (8 * tail_len_);
    if (++tail_len_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
}

std::uint64_t StyleHasher::finish() const {
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const std::uint64_t m = tail_ | (total_ << 56);
  v3 ^= m;
  sip_round(v0, v1, v2, v3);
  v0 ^= m;
  v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace quorvane
