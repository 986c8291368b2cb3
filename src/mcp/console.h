// The process's standard streams as line input and output, over the POSIX descriptors.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "mcp/line_io.h"

namespace quorvane {

// Standard input as a ByteSource (interrupted reads are retried).
class StdinSource final : public ByteSource {
 public:
  Result<std::size_t, std::string> read(std::span<char> buf) override;
};

// Standard output as whole lines; every line is written in full before the call returns, so
// there is nothing left to flush.
class StdoutLines final : public LineOut {
 public:
  Result<void, std::string> write_line(std::string_view text) override;
};

// Writes a text to standard error in full; failures are ignored (there is nowhere to report them).
void write_stderr(std::string_view text);

// Makes a write to a closed pipe fail with an error instead of ending the process, so the
// server can report it like any other write error.
void ignore_broken_pipe();

// The system's description of an errno value.
std::string errno_text(int err);

}  // namespace quorvane
