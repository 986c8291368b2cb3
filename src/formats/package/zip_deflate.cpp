// DEFLATE of one entry a piece at a time: each piece compressed whole, the streams joined.
#include "formats/package/zip.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <libdeflate.h>

#include "core/work_budget.h"
#include "formats/package/deflate_blocks.h"
#include "formats/package/read_budget.h"

namespace quorvane {
namespace {

IoError compress_fault() { return IoError::zip("i/o error while compressing"); }

// Turns the complete stream in `packed` into one that goes on: its last block loses the final
// flag, and an empty stored block after it brings the stream to a byte boundary, where the next
// piece's stream can start. A stream of one block ends where its last bits say; any other is
// walked once, which also checks that it gives back `size` bytes.
// `bytes` holds `n` bytes and room for 5 more; gives the stream's new length, 0 when it is not
// whole.
std::size_t continue_stream(char* data, std::size_t n, std::size_t size) {
  std::uint64_t last_start = 0, end = 0;
  if (const auto lone = deflate_lone_block_end(std::string_view(data, n))) {
    end = *lone;
  } else {
    const auto ends = deflate_ends(std::string_view(data, n));
    if (!ends || ends->size != size) return 0;
    last_start = ends->last_block;
    end = ends->end;
  }
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  bytes[last_start / 8] &= static_cast<unsigned char>(~(1u << (last_start % 8)));
  // The stored block's three header bits are zero, then zero padding to the byte.
  const std::size_t joined = static_cast<std::size_t>((end + 3 + 7) / 8);
  if (end % 8 != 0) bytes[end / 8] &= static_cast<unsigned char>((1u << (end % 8)) - 1);
  for (std::size_t i = (end + 7) / 8; i < joined; ++i) bytes[i] = 0;
  std::memcpy(bytes + joined, "\x00\x00\xFF\xFF", 4);  // length 0 and its complement
  return joined + 4;
}

}  // namespace

ZipDeflate::ZipDeflate() = default;

ZipDeflate::ZipDeflate(libdeflate_compressor* small, libdeflate_compressor* large)
    : small_(small), large_(large), owned_(false) {}

ZipDeflate::ZipDeflate(ZipDeflate&& o) noexcept
    : small_(std::exchange(o.small_, nullptr)), large_(std::exchange(o.large_, nullptr)), owned_(o.owned_),
      slabs_(std::move(o.slabs_)), slab_used_(std::exchange(o.slab_used_, 0)), slab_cap_(std::exchange(o.slab_cap_, 0)), packed_(std::move(o.packed_)),
      crc_(o.crc_), usize_(o.usize_), csize_(o.csize_), finished_(o.finished_), out_(std::exchange(o.out_, nullptr)),
      name_(std::move(o.name_)) {}

ZipDeflate& ZipDeflate::operator=(ZipDeflate&& o) noexcept {
  if (this != &o) {
    release();
    small_ = std::exchange(o.small_, nullptr);
    large_ = std::exchange(o.large_, nullptr);
    owned_ = o.owned_;
    slabs_ = std::move(o.slabs_);
    slab_used_ = std::exchange(o.slab_used_, 0);
    slab_cap_ = std::exchange(o.slab_cap_, 0);
    packed_ = std::move(o.packed_);
    crc_ = o.crc_;
    usize_ = o.usize_;
    csize_ = o.csize_;
    finished_ = o.finished_;
    out_ = std::exchange(o.out_, nullptr);
    name_ = std::move(o.name_);
  }
  return *this;
}

ZipDeflate::~ZipDeflate() { release(); }

void ZipDeflate::release() {
  if (owned_) {
    if (small_) libdeflate_free_compressor(small_);
    if (large_) libdeflate_free_compressor(large_);
  }
  small_ = nullptr;
  large_ = nullptr;
}

Result<void, IoError> ZipDeflate::compress(std::string_view piece, bool last) {
  // A piece that is not the whole entry belongs to a large one.
  const bool large = !last || usize_ > 0;
  libdeflate_compressor*& comp = large ? large_ : small_;
  if (!comp) {
    if (!owned_) return Err{IoError::zip("i/o error")};
    comp = libdeflate_alloc_compressor(large ? large_level : small_level);
    if (!comp) return Err{IoError::zip("i/o error")};
  }
  // Room for the stream and the joining block. A whole entry that fits one piece gets a slab of
  // its own size; the pieces of a large one share big slabs, whose unused tails are never touched
  // and so cost no memory.
  const std::size_t bound = libdeflate_deflate_compress_bound(comp, piece.size()) + 8;
  // A streamed entry's slab goes to the file when full and is then used again (or, too small for
  // the piece, replaced): one slab is all it holds.
  if (out_ && !slabs_.empty() && slab_cap_ - slab_used_ < bound) {
    if (auto r = flush(); !r) return r;
    if (slab_cap_ < bound) slabs_.clear();
  }
  if (slabs_.empty() || slab_cap_ - slab_used_ < bound) {
    slab_cap_ = large ? std::max(bound, slab_size) : bound;
    // The compressed entry waits for the archive: it grows slab by slab, each asked of the memory
    // budget, and a stopped save compresses nothing more.
    static_cast<void>(memory_budget::allow(slab_cap_));
    if (work::stopped()) return Err{budget_stop()};
    slabs_.emplace_back(new char[slab_cap_]);
    slab_used_ = 0;
  }
  char* at = slabs_.back().get() + slab_used_;
  std::size_t n = libdeflate_deflate_compress(comp, piece.data(), piece.size(), at, bound - 8);
  if (n == 0) return Err{compress_fault()};
  if (!last && (n = continue_stream(at, n, piece.size())) == 0) return Err{compress_fault()};
  slab_used_ += n;
  crc_ = static_cast<std::uint32_t>(libdeflate_crc32(crc_, piece.data(), piece.size()));
  usize_ += piece.size();
  csize_ += n;
  if (!out_) packed_.push_back(Piece{std::string_view(at, n), slabs_.size() - 1});
  return {};
}

Result<void, IoError> ZipDeflate::flush() {
  if (slabs_.empty() || slab_used_ == 0) return {};
  if (auto r = out_->send_streamed(std::string_view(slabs_.back().get(), slab_used_)); !r) return r;
  slab_used_ = 0;
  return {};
}

Result<std::size_t, IoError> ZipDeflate::whole_pieces(std::string_view bytes) {
  if (finished_) return Err{compress_fault()};
  // An entry is compressed as a large one only once it has reached a chunk.
  if (usize_ == 0 && bytes.size() < chunk) return std::size_t{0};
  std::size_t at = 0;
  for (; bytes.size() - at >= piece; at += piece)
    if (auto r = compress(bytes.substr(at, piece), false); !r) return Err{std::move(r).error()};
  return at;
}

Result<void, IoError> ZipDeflate::drain(std::string& text) {
  auto taken = whole_pieces(text);
  if (!taken) return Err{std::move(taken).error()};
  text.erase(0, *taken);
  return {};
}

Result<void, IoError> ZipDeflate::finish(std::string_view rest) {
  auto taken = whole_pieces(rest);
  if (!taken) return Err{std::move(taken).error()};
  // The final piece may be empty: a stream still ends with a final block.
  if (auto r = compress(rest.substr(*taken), true); !r) return r;
  if (out_) {
    if (auto r = flush(); !r) return r;
    slabs_.clear();
    if (auto r = out_->end_stream(*this); !r) return r;
  }
  finished_ = true;
  // Only the compressed bytes wait for the archive; many parts may be waiting at once.
  release();
  return {};
}

}  // namespace quorvane
