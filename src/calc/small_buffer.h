// SmallBuffer: a fixed number of elements known at construction, held in place when few.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace quorvane::calc {

// The arguments of a call: the few of most calls live in place, more go to the heap.
template <class T, std::size_t InPlace = 6>
class SmallBuffer {
 public:
  explicit SmallBuffer(std::size_t n) {
    if (n > InPlace) heap_.resize(n);
    view_ = n > InPlace ? std::span<T>(heap_) : std::span<T>(fixed_.data(), n);
  }
  SmallBuffer(const SmallBuffer&) = delete;
  SmallBuffer& operator=(const SmallBuffer&) = delete;

  std::span<T> view() { return view_; }
  std::size_t size() const { return view_.size(); }
  T& operator[](std::size_t i) { return view_[i]; }

 private:
  std::array<T, InPlace> fixed_;
  std::vector<T> heap_;
  std::span<T> view_;
};

}  // namespace quorvane::calc
