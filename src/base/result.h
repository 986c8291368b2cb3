// Result<T, E>: a value or an error, shaped like std::expected so the standard type can replace it.
#pragma once

#include <utility>
#include <variant>

namespace quorvane {

// Stands in for std::unexpected.
template <class E>
struct Err {
  E error;
};
// Deduces E by value, so `Err{"text"}` holds a `const char*`, not a `std::string`.
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so a function can return a bare value or an `Err`; building by
  // index keeps the two apart even when T and E are the same type.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Err<E> err) : v_(std::in_place_index<1>, std::move(err.error)) {}

  // Tests for success, not the value: a `Result<bool, E>` holding false converts to true.
  explicit operator bool() const { return v_.index() == 0; }
  bool has_value() const { return v_.index() == 0; }

  // Throws `std::bad_variant_access` when an error is held, as `std::get` checks the index.
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }
  T&& operator*() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }

  const E& error() const& { return std::get<1>(v_); }
  E& error() & { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

// Result<void, E>: success carries nothing.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(Err<E> err) : err_(std::move(err.error)), ok_(false) {}

  explicit operator bool() const { return ok_; }
  bool has_value() const { return ok_; }
  const E& error() const& { return err_; }
  E&& error() && { return std::move(err_); }

 private:
  // Default-constructed on success, so E needs a default constructor and `error()` then returns
  // that instead of throwing.
  E err_{};
  bool ok_ = true;
};

}  // namespace quorvane
