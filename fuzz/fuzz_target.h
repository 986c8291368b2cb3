// One fuzz target: a function of bytes that either returns or stops on a broken invariant.
//
// Under the fuzzer (QV_FUZZ build) QV_FUZZ_TARGET defines LLVMFuzzerTestOneInput and a broken
// invariant aborts, so the sanitizers and libFuzzer keep the input. In the replay build (the
// regression test of the normal build) the same body is registered by name and a broken
// invariant throws, so the test names the input that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::fuzz {

using TargetFn = void (*)(std::string_view bytes);

#ifdef QV_FUZZ_REPLAY
// Registers a target for the replay test; returns a dummy so it can initialise a static.
int register_target(const char* name, TargetFn fn);
#endif

[[noreturn]] inline void fail(const char* what, std::string_view detail) {
#ifdef QV_FUZZ_REPLAY
  throw std::runtime_error(std::string(what) + ": " + std::string(detail));
#else
  std::fprintf(stderr, "fuzz invariant broken: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
#endif
}

}  // namespace quorvane::fuzz

#define QV_FUZZ_CHECK(cond, detail) \
  do {                              \
    if (!(cond)) ::quorvane::fuzz::fail(#cond, (detail)); \
  } while (0)

#ifdef QV_FUZZ_REPLAY
#define QV_FUZZ_TARGET(name)                                                            \
  static void qv_fuzz_body_##name(std::string_view bytes);                              \
  [[maybe_unused]] static const int qv_fuzz_reg_##name =                                \
      ::quorvane::fuzz::register_target(#name, &qv_fuzz_body_##name);                  \
  static void qv_fuzz_body_##name(std::string_view bytes)
#else
#define QV_FUZZ_TARGET(name)                                                            \
  static void qv_fuzz_body_##name(std::string_view bytes);                              \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {   \
    qv_fuzz_body_##name(std::string_view(reinterpret_cast<const char*>(data), size));   \
    return 0;                                                                           \
  }                                                                                     \
  static void qv_fuzz_body_##name(std::string_view bytes)
#endif
