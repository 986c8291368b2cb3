// The summary information a compound file carries beside its streams: the name of the program
// that saved it and when.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

struct SummaryInfo {
  std::string application;  // empty when the writer named none
  // The last-saved time, in milliseconds since 1970 UTC.
  std::optional<double> saved_ms;
};

// The first property set of the "\x05SummaryInformation" stream; none when the container cannot
// be read or has no such stream. Properties that are missing or malformed are left empty.
std::optional<SummaryInfo> summary_info(std::string_view file_bytes);

}  // namespace quorvane
