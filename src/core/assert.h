// QV_ASSERT: a broken invariant is a bug; no input may ever trigger one.
#pragma once

namespace quorvane::detail {
[[noreturn]] void assert_fail(const char* cond, const char* msg, const char* file, int line);
}  // namespace quorvane::detail

#define QV_ASSERT(cond, msg) \
  ((cond) ? static_cast<void>(0) : ::quorvane::detail::assert_fail(#cond, msg, __FILE__, __LINE__))
