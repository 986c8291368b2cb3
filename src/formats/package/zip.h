// The ZIP container over in-memory bytes: a bounded reader and a deterministic writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"

struct libdeflate_decompressor;
struct z_stream_s;
struct libdeflate_compressor;

namespace quorvane {

// One central-directory record; sizes and offsets already widened by the ZIP64 extra field.
struct ZipEntry {
  std::string name;  // UTF-8 (CP437 names are converted)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t csize = 0;
  std::uint64_t usize = 0;  // as declared; never trusted beyond a first test
  std::uint64_t local_offset = 0;
};

struct ZipOpenError {
  std::string text;          // "invalid Zip archive: ..." or "unsupported Zip archive: ..."
  std::uint64_t declared = 0;  // set when the archive declares more entries than allowed
};

// Why an entry cannot be opened: the archive is damaged around it, or it is whole but stored in a
// way this reader does not take (encrypted, an unknown compression method).
struct ZipEntryError {
  enum class Kind : std::uint8_t { Invalid, Unsupported };
  Kind kind = Kind::Invalid;
  std::string text;  // "invalid Zip archive: ..." or "unsupported Zip archive: ..."
};

// One entry inflated a piece at a time. At its end the size and CRC are checked against the
// central directory, as a whole inflate checks them.
class ZipEntryStream {
 public:
  ZipEntryStream(const ZipEntry& entry, std::string_view data);
  ZipEntryStream(ZipEntryStream&&) noexcept;
  ZipEntryStream& operator=(ZipEntryStream&&) = delete;
  ~ZipEntryStream();

  // Appends at most `want` bytes to `out` and gives how many; 0 only once the entry has ended
  // and passed its checks (then done()). An error text for a damaged stream or a failed check.
  Result<std::size_t, std::string> read(std::string& out, std::size_t want);
  bool done() const { return done_; }
  std::uint64_t produced() const { return produced_; }
  // Lets the first read inflate the whole entry at once, into a buffer of its declared size, when
  // that size is at most `bytes`: several times faster than piece by piece, at the cost of holding
  // the entry whole. The pages already served go back to the system as the reads move on, so a
  // large part is not held whole beside what its reader builds from it. The pieces, checks and
  // errors are the same either way: a stream that does not inflate cleanly into that size is read
  // piece by piece from its start.
  void allow_whole(std::uint64_t bytes) { whole_limit_ = bytes; }
  const ZipEntry& entry() const { return entry_; }

 private:
  Result<std::size_t, std::string> end_check();
  // The whole entry inflated and served as if stored; false (nothing changed) when it does not go.
  bool inflate_whole();
  // Gives back the whole pages of the served part of the whole entry.
  void release_served();
  static constexpr std::size_t release_step = std::size_t{8} << 20;
  ZipEntry entry_;
  std::string_view data_;
  std::size_t consumed_ = 0;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  bool done_ = false;
  std::unique_ptr<z_stream_s> z_;
  std::uint64_t whole_limit_ = 0;
  std::unique_ptr<char[]> whole_;
  std::size_t released_ = 0;  // offset in whole_ before which its pages went back to the system
};

// Reads an archive in place: the caller's bytes are borrowed for the reader's whole life.
class ZipReader {
 public:
  static Result<ZipReader, ZipOpenError> open(std::string_view bytes, std::size_t max_entries);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  std::size_t size() const { return entries_.size(); }
  const ZipEntry& entry(std::size_t i) const { return entries_[i]; }

  // The entry's compressed bytes, after checking its local header.
  Result<std::string_view, ZipEntryError> open_entry(std::size_t i) const;
  // Decompresses an opened entry into at most `max_out` bytes. When the stream would give more,
  // exactly `max_out` bytes come back unchecked, so the caller can tell "too large" from a fault;
  // otherwise the size and CRC are checked against the central directory.
  // A large entry is inflated a slice at a time; `stop`, when given, is asked before each slice,
  // and when it answers true the inflating ends with the error text `stopped_text`.
  Result<std::string, std::string> inflate(std::size_t i, std::string_view data, std::uint64_t max_out,
                                           std::uint64_t reserve_cap, bool (*stop)() = nullptr) const;
  static constexpr std::string_view stopped_text = "stopped";
  // What one slice of a large entry inflates to.
  static constexpr std::size_t inflate_slice = std::size_t{16} << 20;
  // The opened entry as a stream of pieces.
  ZipEntryStream stream(std::size_t i, std::string_view data) const { return ZipEntryStream(entries_[i], data); }

 private:
  ZipReader() = default;
  std::string_view bytes_;
  std::vector<ZipEntry> entries_;
  mutable libdeflate_decompressor* dec_ = nullptr;
};

class ZipOut;

// One entry's DEFLATE stream made a piece at a time, so that a large part is never whole in
// memory: each piece is compressed on its own and the pieces are joined into one stream. An entry
// below one chunk is compressed whole at level 6; a larger one (a big worksheet) in pieces at
// `large_level`, the fastest, which on sheet text takes a half to three quarters of the time of
// level 2 for a few percent more bytes: on a large save the compressor is most of the time. The
// result depends only on the bytes, never on how they were handed over. The compressed bytes wait
// here for ZipOut::add_deflated, or (a stream from ZipOut::stream) go to the archive's file as
// they are made.
class ZipDeflate {
 public:
  // Writers hand over their text once it passes a chunk.
  static constexpr std::size_t chunk = std::size_t{1} << 20;
  // The fastest level ends a block after about 64 KiB of input, and a shorter tail stays in the
  // block before it; a piece of this size thus comes out as one block, whose end is found from its
  // last bits rather than by walking its codes. Each piece starts without the text before it to
  // match against, which costs about 1-3% more bytes on sheet text.
  static constexpr std::size_t piece = 65535 + 4999;
  static constexpr int small_level = 6;
  static constexpr int large_level = 1;

  ZipDeflate();
  ZipDeflate(ZipDeflate&&) noexcept;
  ZipDeflate& operator=(ZipDeflate&&) noexcept;
  ~ZipDeflate();

  // Compresses the whole pieces at the front of `text` and removes them, so that the caller can
  // go on appending to the same string; nothing until the entry has reached a chunk.
  Result<void, IoError> drain(std::string& text);
  // Compresses everything left, `rest` last; no more bytes may follow.
  Result<void, IoError> finish(std::string_view rest);

  std::uint32_t crc() const { return crc_; }
  std::uint64_t size() const { return usize_; }
  std::uint64_t packed_size() const { return csize_; }
  // Its bytes went to the archive's file as they were made (see ZipOut::stream).
  bool streamed() const { return out_ != nullptr; }

 private:
  friend class ZipOut;
  ZipDeflate(libdeflate_compressor* small, libdeflate_compressor* large);
  Result<std::size_t, IoError> whole_pieces(std::string_view bytes);
  Result<void, IoError> compress(std::string_view piece, bool last);
  // A streamed entry's slab handed to the archive's file, the slab then empty for the next pieces.
  Result<void, IoError> flush();
  void release();

  // Either both borrowed from an archive or both owned (made when first needed).
  libdeflate_compressor* small_ = nullptr;
  libdeflate_compressor* large_ = nullptr;
  bool owned_ = true;
  // The compressed pieces lie one after another in large slabs, written there by the compressor
  // itself: no copy, and no allocation per piece. A piece knows its slab, so that the archive can
  // let each slab go once it has taken the pieces in it.
  struct Piece {
    std::string_view bytes;
    std::size_t slab;
  };
  static constexpr std::size_t slab_size = std::size_t{4} << 20;
  std::vector<std::unique_ptr<char[]>> slabs_;
  std::size_t slab_used_ = 0, slab_cap_ = 0;  // of the last slab
  std::vector<Piece> packed_;
  std::uint32_t crc_ = 0;
  std::uint64_t usize_ = 0;
  std::uint64_t csize_ = 0;
  bool finished_ = false;
  // The archive whose file takes the bytes, for a streamed entry (null otherwise), and the
  // entry's name there.
  ZipOut* out_ = nullptr;
  std::string name_;
};

// Where an archive's bytes go as it is written: a file, say, so that the archive is never whole
// in memory.
class ZipSink {
 public:
  virtual ~ZipSink() = default;
  virtual Result<void, IoError> write(std::string_view bytes) = 0;
  // Whether rewrite() works: a file can go back to bytes it took; a pipe cannot.
  virtual bool can_rewrite() const { return false; }
  // Writes `bytes` over bytes written before, from `offset` (counted from the first byte the
  // sink took) on; the bytes written after them stay.
  virtual Result<void, IoError> rewrite(std::uint64_t offset, std::string_view bytes);
};

// An archive written into memory, or handed to a sink entry by entry: DEFLATE (see ZipDeflate for
// the level), every entry dated 1980-01-01 00:00:00, no extra fields beyond the ZIP64 ones an
// entry, an offset or the entry count needs.
class ZipOut {
 public:
  ZipOut();
  // The archive's bytes go to `sink` (which must outlive the archive) as each entry is complete;
  // finish() then gives an empty text and size() the number of bytes written.
  explicit ZipOut(ZipSink& sink);
  ZipOut(ZipOut&&) noexcept;
  ZipOut& operator=(ZipOut&&) noexcept;
  ~ZipOut();

  // Refuses names that are unsafe to unpack (control characters, ":", "\", absolute paths, empty,
  // "." or ".." segments, invalid UTF-8) and names the archive holds already (ASCII case ignored,
  // since readers look parts up that way).
  Result<void, IoError> add(std::string_view name, std::string_view bytes);
  // An entry compressed already; its stream must have been finished.
  Result<void, IoError> add_deflated(std::string_view name, ZipDeflate&& packed);
  // A stream that shares this archive's compressor, so that many parts need not each allocate
  // one; it must not be used after the archive is gone.
  ZipDeflate deflate();
  // The same for the entry `name`, whose bytes go to the sink as they are compressed when the
  // sink can rewrite (its local header written first, its sizes and CRC filled in once it is
  // finished), so that a large part is not held until its turn: the entry then lies in the file
  // before the entries added later, and add_deflated(name, ...) puts it in the central directory
  // in its turn, where readers list it. Without such a sink, or while another streamed entry is
  // unfinished, the stream holds its bytes as deflate()'s does. Nothing else is written while a
  // streamed entry is unfinished. A streamed entry cannot take ZIP64 sizes: finish() refuses one
  // of 4 GiB or more.
  Result<ZipDeflate, IoError> stream(std::string_view name);
  Result<std::string, IoError> finish();
  // Room for an archive of about that many bytes, so that growing it copies nothing.
  void reserve(std::uint64_t bytes) {
    if (!sink_) buf_.reserve(bytes);
  }
  // The archive's size so far.
  std::uint64_t size() const { return sent_ + buf_.size(); }

  // For tests: whether the entry of that size gets ZIP64 fields.
  static bool needs_zip64(std::uint64_t size) { return size >= 0xFFFFFFFFull; }

 private:
  struct Written {
    std::string name;
    std::uint32_t crc;
    std::uint64_t csize, usize, offset;
  };
  friend class ZipDeflate;
  Result<std::string, IoError> check_name(std::string_view name) const;
  void local_header(const Written& w);
  // Hands what `buf_` holds to the sink; nothing without one.
  Result<void, IoError> send();
  // A streamed entry's bytes, straight to the sink.
  Result<void, IoError> send_streamed(std::string_view bytes);
  // A streamed entry finished: its local header completed in the file, its record kept for
  // add_deflated.
  Result<void, IoError> end_stream(const ZipDeflate& packed);
  std::string buf_;
  ZipSink* sink_ = nullptr;
  std::uint64_t sent_ = 0;  // bytes already handed to the sink
  std::vector<Written> entries_;
  // Streamed entries, from their start to their turn in add_deflated (a few sheets at most).
  std::vector<Written> streamed_;
  bool streaming_ = false;  // a streamed entry is unfinished
  std::unordered_set<std::string> keys_;
  libdeflate_compressor* small_ = nullptr;
  libdeflate_compressor* large_ = nullptr;
};

// Whether a name is one the writer accepts (see ZipOut::add).
bool is_safe_entry_name(std::string_view name);
// A name the writer accepts, made from any text (a part name taken from an input file, say):
// invalid UTF-8 and control characters dropped, "\" read as "/", ":" written "_", empty, "."
// and ".." segments dropped; "part" when nothing is left. Telling names apart stays the caller's job.
std::string sanitize_entry_name(std::string_view name);

}  // namespace quorvane
