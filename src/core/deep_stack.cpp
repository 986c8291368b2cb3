// Stack bounds of the current thread and the hop onto a fresh, larger stack.
#include "core/deep_stack.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>


namespace quorvane {

namespace {

// Room kept free below the current frame: far more than one level of nested evaluation plus
// a worksheet function call needs, so a level that starts with this much left cannot overflow.
constexpr std::size_t reserve_bytes = 1u << 20;
// Each fresh stack; every hop adds one, so total depth is limited only by memory.
constexpr std::size_t fresh_stack_bytes = 64u << 20;
// Threads whose stack size we cannot learn are assumed to have this much.
constexpr std::size_t assumed_stack_bytes = 1u << 20;

// Lowest address the current thread may use for frames; 0 until known.
thread_local std::uintptr_t stack_floor = 0;

std::uintptr_t here() {
  // The frame's own address stands for the stack pointer. (The address of a local would not do:
  // a sanitizer build may keep locals in a heap-allocated stand-in frame.)
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

void learn_floor() {
  const std::uintptr_t sp = here();
  std::uintptr_t floor = sp > assumed_stack_bytes ? sp - assumed_stack_bytes : 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr != nullptr) {
      auto low = reinterpret_cast<std::uintptr_t>(addr);
      // The main thread's reported size follows the rlimit and may exceed what is mapped;
      // trust at most the fresh-stack size below the current frame.
      if (sp > fresh_stack_bytes && low < sp - fresh_stack_bytes) low = sp - fresh_stack_bytes;
      if (low < sp) floor = low;
    }
    pthread_attr_destroy(&attr);
  }
  stack_floor = floor + 1;  // never 0 once known
}

void* thread_main(void* p) {
  learn_floor();
  (*static_cast<const std::function<void()>*>(p))();
  return nullptr;
}

}  // namespace

bool stack_has_room() {
  if (stack_floor == 0) learn_floor();
  const std::uintptr_t sp = here();
  return sp > stack_floor && sp - stack_floor > reserve_bytes;
}

bool run_on_fresh_stack(const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, fresh_stack_bytes);
  pthread_t th;
  const int rc = pthread_create(&th, &attr, thread_main, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  pthread_join(th, nullptr);
  return true;
}

}  // namespace quorvane
