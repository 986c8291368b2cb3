// Deep evaluation without native stack overflow: work continues on a fresh thread stack when
// the current one runs low.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace quorvane {

// True while the calling thread has comfortably more stack left than one nesting level of
// the evaluator (with a registry call at its end) can use.
bool stack_has_room();

// Runs `work` on a new thread with a large stack and waits for it. The calling thread is
// blocked meanwhile, so the work may use everything the caller can reach. False when no
// thread could be started (work not run).
bool run_on_fresh_stack(const std::function<void()>& work);

// Runs f here, or on a fresh stack when this one is nearly used up; `refused` when neither
// is possible.
template <class F, class R>
R with_stack(F&& f, R refused) {
  if (stack_has_room()) return f();
  std::optional<R> out;
  if (!run_on_fresh_stack([&] { out.emplace(f()); })) return refused;
  return std::move(*out);
}

}  // namespace quorvane
