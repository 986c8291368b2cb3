// Line-oriented input and output for the MCP server loop and the control link.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorvane {

// A source of bytes: the console, a socket, or a text in a test.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to buf.size() bytes; 0 means the end of the input. The error is a display text.
  virtual Result<std::size_t, std::string> read(std::span<char> buf) = 0;
};

enum class LineStatus : unsigned char {
  Line,     // a whole line (or the last one, without its line feed)
  TooLong,  // the line passed the limit; it was read to its end and dropped
  End,      // nothing more to read
};

// Reads lines, keeping at most `max_bytes` of one line in memory: a longer line is consumed
// to its end in buffer-sized pieces and reported as TooLong, so a line that never ends cannot
// exhaust memory.
class LineIn {
 public:
  virtual ~LineIn() = default;
  // On Line, `line` holds the bytes without the final line feed.
  virtual Result<LineStatus, std::string> read_line(std::string& line, std::size_t max_bytes) = 0;
};

// Writes whole lines: the text, a line feed, then a flush, so the reader sees each at once.
class LineOut {
 public:
  virtual ~LineOut() = default;
  virtual Result<void, std::string> write_line(std::string_view text) = 0;
};

// LineIn over any ByteSource through a buffer of `buffer_size` bytes.
class BufferedLineIn final : public LineIn {
 public:
  explicit BufferedLineIn(ByteSource& source, std::size_t buffer_size = 64 * 1024);
  Result<LineStatus, std::string> read_line(std::string& line, std::size_t max_bytes) override;

 private:
  // Refills the buffer; false at the end of the input.
  Result<bool, std::string> fill();

  ByteSource& source_;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// A ByteSource over a text held in memory, handing out at most `chunk` bytes per read so that
// line splitting across reads gets exercised.
class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string text, std::size_t chunk = 4096) : text_(std::move(text)), chunk_(chunk) {}
  Result<std::size_t, std::string> read(std::span<char> buf) override;

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

// A LineOut that collects the lines it is given, each ended by a line feed.
class TextSink final : public LineOut {
 public:
  Result<void, std::string> write_line(std::string_view text) override;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace quorvane
