// StyleHasher: the keyed, streaming hash that style components feed their fields into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvane {

// Two 64-bit keys; each style index draws fresh ones so that colliding styles cannot be
// prepared in a file ahead of time.
struct HashKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;

  // Keys from the process's secure random source.
  static HashKeys random();
};

// SipHash-1-3 over the bytes fed to it, in order. Field order is part of the contract:
// components feed their fields in declaration order so equal values hash alike.
class StyleHasher {
 public:
  explicit StyleHasher(HashKeys keys);

  void bytes(const void* data, std::size_t n);
  void u8(std::uint8_t x) { bytes(&x, 1); }
  void u16(std::uint16_t x) {
    const std::uint8_t b[2] = {std::uint8_t(x), std::uint8_t(x >> 8)};
    bytes(b, 2);
  }
  void u32(std::uint32_t x) {
    const std::uint8_t b[4] = {std::uint8_t(x), std::uint8_t(x >> 8), std::uint8_t(x >> 16), std::uint8_t(x >> 24)};
    bytes(b, 4);
  }
  void boolean(bool b) { u8(b ? 1 : 0); }
  // Text followed by 0xFF, a byte that UTF-8 never holds, so "ab"+"c" and "a"+"bc" differ.
  void text(std::string_view s) {
    bytes(s.data(), s.size());
    u8(0xFF);
  }

  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;      // pending bytes, little-endian
  std::size_t tail_len_ = 0;    // 0 to 7
  std::uint64_t total_ = 0;     // bytes fed so far
};

}  // namespace quorvane
