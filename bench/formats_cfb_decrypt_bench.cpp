// One Agile package opened with its password (SHA-512, AES-256, a 256 KB package), at the
// spin count real packages carry (100,000) and at the largest allowed (10,000,000).
#include <benchmark/benchmark.h>

#include "../tests/formats/crypto_fixture.h"
#include "formats/crypto/decrypt.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

void BM_AgileOpen(benchmark::State& state) {
  const auto spins = static_cast<std::uint32_t>(state.range(0));
  std::string plain(256 * 1024, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 31 + i / 7);
  const std::string file = test::make_agile(plain, {.password = "secret", .spins = spins}).file();
  for (auto _ : state) {
    auto r = crypto::decrypt(file, "secret");
    if (!r) state.SkipWithError("decryption failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AgileOpen)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgileOpen)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
