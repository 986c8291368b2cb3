// SmallBuffer: a fixed number of elements known at construction, held in place when few.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace quorvane::calc {

// The arguments of a call: the few of most calls live in place, more go to the heap. Only the
// elements asked for are made (and later destroyed): a call of two arguments pays for two.
template <class T, std::size_t InPlace = 6>
class SmallBuffer {
 public:
  explicit SmallBuffer(std::size_t n) : size_(n) {
    if (n > InPlace) {
      heap_.resize(n);
      data_ = heap_.data();
    } else {
      data_ = reinterpret_cast<T*>(fixed_);
      std::uninitialized_value_construct_n(data_, n);
    }
  }
  ~SmallBuffer() {
    if (size_ <= InPlace) std::destroy_n(data_, size_);
  }
  SmallBuffer(const SmallBuffer&) = delete;
  SmallBuffer& operator=(const SmallBuffer&) = delete;

  std::span<T> view() { return {data_, size_}; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }

 private:
  alignas(T) std::byte fixed_[InPlace * sizeof(T)];
  std::vector<T> heap_;
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quorvane::calc
