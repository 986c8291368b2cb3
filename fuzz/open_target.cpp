// Bytes through the file dispatch, under the name the first byte picks (content decides first,
// the name second, so every reader is reachable from any name).
#include <array>

#include "engine/file/file_io.h"
#include "fuzz/fuzz_target.h"

QV_FUZZ_TARGET(open) {
  static constexpr std::array<const char*, 5> names = {"in.xlsx", "in.csv", "in.tsv", "in.json", "in.xlsm"};
  if (bytes.empty()) return;
  const char* name = names[static_cast<unsigned char>(bytes[0]) % names.size()];
  auto opened = quorvane::io::open_bytes(name, bytes.substr(1));
  (void)opened;
}
