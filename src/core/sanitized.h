// Whether this build runs under AddressSanitizer, whose shadow memory takes terabytes of address
// space: limits on address space and early heap growth are left out there.
#pragma once

namespace quorvane {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized_build = true;
#else
inline constexpr bool sanitized_build = false;
#endif
#else
inline constexpr bool sanitized_build = false;
#endif

}  // namespace quorvane
