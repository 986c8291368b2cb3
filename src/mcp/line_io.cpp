// Buffered line reading with a memory bound, and the in-memory line source and sink.
#include "mcp/line_io.h"

#include <algorithm>
#include <cstring>

namespace quorvane {

BufferedLineIn::BufferedLineIn(ByteSource& source, std::size_t buffer_size)
    : source_(source), buf_(std::make_unique<char[]>(std::max<std::size_t>(buffer_size, 1))),
      cap_(std::max<std::size_t>(buffer_size, 1)) {}

Result<bool, std::string> BufferedLineIn::fill() {
  pos_ = 0;
  len_ = 0;
  auto n = source_.read(std::span<char>(buf_.get(), cap_));
  if (!n) return Err{n.error()};
  len_ = *n;
  return len_ > 0;
}

Result<LineStatus, std::string> BufferedLineIn::read_line(std::string& line, std::size_t max_bytes) {
  line.clear();
  bool any = false;
  bool too_long = false;
  for (;;) {
    if (pos_ == len_) {
      auto more = fill();
      if (!more) return Err{more.error()};
      if (!*more) {
        if (!any) return LineStatus::End;
        return too_long ? LineStatus::TooLong : LineStatus::Line;
      }
    }
    any = true;
    const char* start = buf_.get() + pos_;
    const std::size_t avail = len_ - pos_;
    const void* nl = std::memchr(start, '\n', avail);
    const std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : avail;
    if (!too_long) {
      if (line.size() + take > max_bytes) {
        // Past the limit: stop storing and drop what was kept, but go on to the line's end
        // so the next read starts on the next line.
        too_long = true;
        std::string().swap(line);
      } else {
        line.append(start, take);
      }
    }
    pos_ += take;
    if (nl) {
      ++pos_;  // the line feed
      return too_long ? LineStatus::TooLong : LineStatus::Line;
    }
  }
}

Result<std::size_t, std::string> TextSource::read(std::span<char> buf) {
  const std::size_t n = std::min({buf.size(), chunk_, text_.size() - pos_});
  std::memcpy(buf.data(), text_.data() + pos_, n);
  pos_ += n;
  return n;
}

Result<void, std::string> TextSink::write_line(std::string_view text) {
  text_.append(text);
  text_.push_back('\n');
  return {};
}

}  // namespace quorvane
