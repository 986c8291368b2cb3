// A DEFLATE reader that decodes every code of a stream but writes nothing: it finds block
// boundaries and the output size, which is all that joining compressed chunks needs.
#include "formats/package/deflate_blocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace quorvane {
namespace {

constexpr unsigned deflate_max_bits = 15;

constexpr std::uint64_t byteswap64(std::uint64_t v) {
  std::uint64_t r = 0;
  for (unsigned i = 0; i < 8; ++i) r |= ((v >> (8 * i)) & 0xFF) << (56 - 8 * i);
  return r;
}

// Bits least significant first, as DEFLATE packs them. Past the end it reads zeros and counts
// them, so that a stream cut short is told apart once the walk is over.
class BlockBits {
 public:
  BlockBits(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}

  // At least 56 bits ready.
  void refill() {
    if (at_ + 8 <= n_) {
      std::uint64_t word = 0;
      std::memcpy(&word, p_ + at_, 8);
      if constexpr (std::endian::native == std::endian::big) word = byteswap64(word);
      buf_ |= word << have_;
      at_ += (63 - have_) >> 3;
      have_ |= 56;
      return;
    }
    while (have_ <= 56) {
      if (at_ < n_) buf_ |= std::uint64_t(p_[at_]) << have_;
      ++at_;
      have_ += 8;
    }
  }
  std::uint32_t peek(unsigned bits) const { return static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << bits) - 1)); }
  std::uint32_t peek_masked(std::uint32_t mask) const { return static_cast<std::uint32_t>(buf_) & mask; }
  void drop(unsigned bits) {
    buf_ >>= bits;
    have_ -= bits;
  }
  // `count` bits that follow the next `skip`, then all of them dropped: a code and its extra bits
  // in one step.
  std::uint32_t take_after(unsigned skip, unsigned count) {
    const auto v = static_cast<std::uint32_t>((buf_ >> skip) & ((std::uint64_t{1} << count) - 1));
    drop(skip + count);
    return v;
  }
  std::uint32_t take(unsigned bits) {
    const std::uint32_t v = peek(bits);
    drop(bits);
    return v;
  }
  std::uint64_t position() const { return std::uint64_t(at_) * 8 - have_; }
  bool overrun() const { return position() > std::uint64_t(n_) * 8; }
  // Moves to a byte position, dropping what was buffered.
  void seek_byte(std::size_t byte) {
    at_ = byte;
    buf_ = 0;
    have_ = 0;
  }
  std::size_t size() const { return n_; }
  const unsigned char* data() const { return p_; }

 private:
  const unsigned char* p_;
  std::size_t n_;
  std::size_t at_ = 0;
  std::uint64_t buf_ = 0;
  unsigned have_ = 0;
};

// A canonical Huffman code as a table indexed by the next `bits` input bits, small enough to stay
// in the nearest cache; codes longer than that continue in a second table reached from the entry
// of their first `bits` bits. An entry holds the symbol above its low byte and the bits it takes
// in the low four (0 for bits that start no code); a link has 0x80 set, the second table's start
// above its low byte and the further bits it reads in the low four.
struct HuffTable {
  std::vector<std::uint32_t> entries;
  unsigned bits = 0;

  bool build(const std::uint8_t* lengths, unsigned count, unsigned first_bits) {
    std::array<unsigned, deflate_max_bits + 1> per_length{};
    for (unsigned i = 0; i < count; ++i) ++per_length[lengths[i]];
    per_length[0] = 0;
    unsigned longest = 0;
    for (unsigned l = 1; l <= deflate_max_bits; ++l)
      if (per_length[l]) longest = l;
    bits = std::max(1u, std::min(first_bits, longest));
    // Over-subscribed lengths are no code; an incomplete code leaves empty entries.
    int left = 1;
    for (unsigned l = 1; l <= deflate_max_bits; ++l) {
      left = (left << 1) - static_cast<int>(per_length[l]);
      if (left < 0) return false;
    }
    std::array<std::uint32_t, deflate_max_bits + 2> next{};
    std::uint32_t code = 0;
    for (unsigned l = 1; l <= deflate_max_bits; ++l) {
      code = (code + per_length[l - 1]) << 1;
      next[l] = code;
    }
    const std::uint32_t first_size = std::uint32_t{1} << bits;
    reversed_.resize(count);
    for (unsigned sym = 0; sym < count; ++sym) {
      const unsigned len = lengths[sym];
      if (len == 0) continue;
      const std::uint32_t c = next[len]++;
      std::uint32_t r = 0;
      for (unsigned i = 0; i < len; ++i) r |= ((c >> i) & 1u) << (len - 1 - i);
      reversed_[sym] = r;
    }
    // Each long code's first bits get a second table wide enough for the longest code among them.
    further_.assign(first_size, 0);
    for (unsigned sym = 0; sym < count; ++sym)
      if (lengths[sym] > bits) {
        std::uint8_t& f = further_[reversed_[sym] & (first_size - 1)];
        f = std::max<std::uint8_t>(f, static_cast<std::uint8_t>(lengths[sym] - bits));
      }
    entries.assign(first_size, 0);
    for (std::uint32_t prefix = 0; prefix < first_size; ++prefix)
      if (further_[prefix]) {
        entries[prefix] = static_cast<std::uint32_t>(entries.size()) << 8 | 0x80 | further_[prefix];
        entries.resize(entries.size() + (std::size_t{1} << further_[prefix]), 0);
      }
    for (unsigned sym = 0; sym < count; ++sym) {
      const unsigned len = lengths[sym];
      if (len == 0) continue;
      const std::uint32_t r = reversed_[sym];
      if (len <= bits) {
        for (std::uint32_t at = r; at < first_size; at += std::uint32_t{1} << len) entries[at] = sym << 8 | len;
        continue;
      }
      const std::uint32_t link = entries[r & (first_size - 1)];
      const unsigned rest = len - bits;
      const std::uint32_t start = link >> 8, size = std::uint32_t{1} << (link & 15);
      for (std::uint32_t at = r >> bits; at < size; at += std::uint32_t{1} << rest) entries[start + at] = sym << 8 | rest;
    }
    return true;
  }

  // The next symbol, or -1 for bits that start no code. Needs 15 bits ready.
  int decode(BlockBits& in) const {
    std::uint32_t e = entries[in.peek(bits)];
    if (e & 0x80) {
      in.drop(bits);
      e = entries[(e >> 8) + in.peek(e & 15)];
    }
    if ((e & 15) == 0) return -1;
    in.drop(e & 15);
    return static_cast<int>(e >> 8);
  }

 private:
  std::vector<std::uint32_t> reversed_;
  std::vector<std::uint8_t> further_;
};

constexpr std::array<std::uint16_t, 29> deflate_length_base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> deflate_length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> deflate_dist_base = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

// The code lengths of a dynamic block, read from just past its three header bits: `nlit`
// literal and length codes, then `ndist` distance codes.
using CodeLengths = std::array<std::uint8_t, 286 + 30>;
bool code_lengths(BlockBits& in, CodeLengths& lengths, unsigned& nlit_out, unsigned& ndist_out) {
  in.refill();
  const unsigned nlit = in.take(5) + 257, ndist = in.take(5) + 1, nclen = in.take(4) + 4;
  if (nlit > 286 || ndist > 30) return false;
  static constexpr std::array<std::uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> clen{};
  for (unsigned i = 0; i < nclen; ++i) {
    in.refill();
    clen[order[i]] = static_cast<std::uint8_t>(in.take(3));
  }
  HuffTable lens;
  if (!lens.build(clen.data(), 19, 7)) return false;
  for (unsigned i = 0; i < nlit + ndist;) {
    in.refill();
    const int sym = lens.decode(in);
    if (sym < 0) return false;
    if (sym < 16) {
      lengths[i++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    unsigned repeat = 0;
    std::uint8_t value = 0;
    if (sym == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + in.take(2);
    } else if (sym == 17) {
      repeat = 3 + in.take(3);
    } else {
      repeat = 11 + in.take(7);
    }
    if (i + repeat > nlit + ndist) return false;
    for (; repeat > 0; --repeat) lengths[i++] = value;
  }
  if (lengths[256] == 0) return false;
  nlit_out = nlit;
  ndist_out = ndist;
  return true;
}

// A code table whose entries say at once what the walk does with them, so that a symbol costs
// one lookup: the bits of the code in the low five, the extra bits that follow it above them,
// then the kind, and in the top half the base its extra bits add to (a length or a distance), or
// for a link the start of its second table (whose entries are made the same way).
struct WalkTable {
  static constexpr std::uint32_t literal = 0, value = 1 << 12, end = 2 << 12, link = 3 << 12, bad = 4 << 12;
  static constexpr std::uint32_t kind_mask = 7 << 12;
  std::vector<std::uint32_t> entries;
  std::uint32_t mask = 0;

  static unsigned code_bits(std::uint32_t e) { return e & 31; }
  static unsigned extra_bits(std::uint32_t e) { return (e >> 8) & 15; }
  static std::uint32_t kind(std::uint32_t e) { return e & kind_mask; }

  // `classify` gives the entry of a symbol but for its code bits.
  template <class Classify>
  void make(const HuffTable& t, Classify&& classify) {
    mask = (std::uint32_t{1} << t.bits) - 1;
    entries.resize(t.entries.size());
    const std::size_t first = std::size_t{1} << t.bits;
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
      const std::uint32_t e = t.entries[i];
      if (i < first && (e & 0x80)) entries[i] = (e >> 8) << 16 | link | (e & 15) << 8 | t.bits;
      else if ((e & 15) == 0) entries[i] = bad;
      else entries[i] = classify(e >> 8) | (e & 15);
    }
  }
};

class DeflateWalk {
  static constexpr unsigned lit_bits = 11, dist_bits = 8;

 public:
  explicit DeflateWalk(std::string_view stream)
      : in_(reinterpret_cast<const unsigned char*>(stream.data()), stream.size()) {}

  std::optional<DeflateEnds> run() {
    DeflateEnds ends;
    for (bool final = false; !final;) {
      in_.refill();
      ends.last_block = in_.position();
      final = in_.take(1) != 0;
      const std::uint32_t type = in_.take(2);
      bool ok = false;
      if (type == 0) ok = stored();
      else if (type == 1) ok = fixed_codes() && codes();
      else if (type == 2) ok = dynamic_codes() && codes();
      if (!ok || in_.overrun()) return std::nullopt;
    }
    ends.end = in_.position();
    ends.size = produced_;
    return ends;
  }

 private:
  bool stored() {
    const std::uint64_t byte = (in_.position() + 7) / 8;
    if (byte + 4 > in_.size()) return false;
    const unsigned char* p = in_.data() + byte;
    const unsigned len = p[0] | unsigned(p[1]) << 8;
    const unsigned nlen = p[2] | unsigned(p[3]) << 8;
    if ((len ^ 0xFFFF) != nlen || byte + 4 + len > in_.size()) return false;
    produced_ += len;
    in_.seek_byte(byte + 4 + len);
    return true;
  }

  bool fixed_codes() {
    std::array<std::uint8_t, 288 + 32> lengths{};
    for (unsigned i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    for (unsigned i = 0; i < 32; ++i) lengths[288 + i] = 5;
    return lit_.build(lengths.data(), 288, lit_bits) && dist_.build(lengths.data() + 288, 32, dist_bits) &&
           walk_tables();
  }

  bool walk_tables() {
    lit_walk_.make(lit_, [](std::uint32_t sym) -> std::uint32_t {
      if (sym < 256) return WalkTable::literal;
      if (sym == 256) return WalkTable::end;
      const std::uint32_t l = sym - 257;
      if (l >= deflate_length_base.size()) return WalkTable::bad;
      return std::uint32_t{deflate_length_base[l]} << 16 | WalkTable::value | std::uint32_t{deflate_length_extra[l]} << 8;
    });
    dist_walk_.make(dist_, [](std::uint32_t d) -> std::uint32_t {
      if (d >= 30) return WalkTable::bad;
      const std::uint32_t extra = d < 4 ? 0 : d / 2 - 1;
      return std::uint32_t{deflate_dist_base[d]} << 16 | WalkTable::value | extra << 8;
    });
    return true;
  }

  bool dynamic_codes() {
    CodeLengths lengths{};
    unsigned nlit = 0, ndist = 0;
    return code_lengths(in_, lengths, nlit, ndist) && lit_.build(lengths.data(), nlit, lit_bits) &&
           dist_.build(lengths.data() + nlit, ndist, dist_bits) && walk_tables();
  }

  // The block's codes up to its end-of-block symbol. One refill covers a whole symbol: at most
  // 15 + 5 bits of length and 15 + 13 of distance. The reader is copied into locals for the loop,
  // so that its state stays in registers.
  bool codes() {
    BlockBits in = in_;
    std::uint64_t produced = produced_;
    const std::uint32_t* lit = lit_walk_.entries.data();
    const std::uint32_t* dist = dist_walk_.entries.data();
    const std::uint32_t lit_mask = lit_walk_.mask, dist_mask = dist_walk_.mask;
    bool ok = false;
    for (;;) {
      // Past the end the reader gives zeros, which may well decode: stop there.
      if (in.overrun()) break;
      in.refill();
      std::uint32_t e = lit[in.peek_masked(lit_mask)];
      if (WalkTable::kind(e) == WalkTable::link) {
        in.drop(WalkTable::code_bits(e));
        e = lit[(e >> 16) + in.peek(WalkTable::extra_bits(e))];
      }
      const std::uint32_t kind = WalkTable::kind(e);
      if (kind == WalkTable::literal) {
        in.drop(WalkTable::code_bits(e));
        ++produced;
        continue;
      }
      if (kind != WalkTable::value) {
        if (kind == WalkTable::end) {
          in.drop(WalkTable::code_bits(e));
          ok = true;
        }
        break;
      }
      const std::uint32_t length = (e >> 16) + in.take_after(WalkTable::code_bits(e), WalkTable::extra_bits(e));
      std::uint32_t d = dist[in.peek_masked(dist_mask)];
      if (WalkTable::kind(d) == WalkTable::link) {
        in.drop(WalkTable::code_bits(d));
        d = dist[(d >> 16) + in.peek(WalkTable::extra_bits(d))];
      }
      if (WalkTable::kind(d) != WalkTable::value) break;
      const std::uint32_t distance = (d >> 16) + in.take_after(WalkTable::code_bits(d), WalkTable::extra_bits(d));
      if (distance > produced) break;
      produced += length;
    }
    in_ = in;
    produced_ = produced;
    return ok;
  }

  BlockBits in_;
  HuffTable lit_, dist_;
  WalkTable lit_walk_, dist_walk_;
  std::uint64_t produced_ = 0;
};

}  // namespace

std::optional<DeflateEnds> deflate_ends(std::string_view stream) { return DeflateWalk(stream).run(); }

std::optional<std::uint64_t> deflate_lone_block_end(std::string_view stream) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  const std::size_t n = stream.size();
  // A final block first, with dynamic codes.
  if (n < 2 || (bytes[0] & 7) != 0b101) return std::nullopt;
  BlockBits in(bytes, n);
  in.refill();
  in.drop(3);
  CodeLengths lengths{};
  unsigned nlit = 0, ndist = 0;
  if (!code_lengths(in, lengths, nlit, ndist) || in.overrun()) return std::nullopt;
  const std::uint64_t codes_start = in.position();
  // The end-of-block code: canonical codes are numbered in order of length, then of symbol.
  std::array<std::uint32_t, deflate_max_bits + 1> per_length{};
  for (unsigned i = 0; i < nlit; ++i) ++per_length[lengths[i]];
  per_length[0] = 0;
  const unsigned eob_bits = lengths[256];
  std::uint32_t code = 0;
  for (unsigned l = 1; l <= eob_bits; ++l) code = (code + per_length[l - 1]) << 1;
  for (unsigned i = 0; i < 256; ++i) code += lengths[i] == eob_bits;
  if (code >> eob_bits) return std::nullopt;  // over-subscribed: no code at all
  if (code == 0) return std::nullopt;         // no set bit to find the end by
  // The code goes out from its top bit down, so its low bit is the block's last.
  std::size_t last = n;
  while (last > 0 && bytes[last - 1] == 0) --last;
  if (last == 0) return std::nullopt;
  const std::uint64_t set = std::uint64_t(last - 1) * 8 + static_cast<unsigned>(std::bit_width(bytes[last - 1])) - 1;
  const std::uint64_t end = set + 1 + static_cast<unsigned>(std::countr_zero(code));
  // The end lies in the last byte, the code after the code lengths, and its bits spell the code.
  if (end > std::uint64_t(n) * 8 || end <= std::uint64_t(n - 1) * 8 || end < codes_start + eob_bits) return std::nullopt;
  for (unsigned i = 0; i < eob_bits; ++i) {
    const std::uint64_t at = end - eob_bits + i;
    if (((bytes[at / 8] >> (at % 8)) & 1u) != ((code >> (eob_bits - 1 - i)) & 1u)) return std::nullopt;
  }
  return end;
}

}  // namespace quorvane
