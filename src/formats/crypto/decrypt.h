// Opening password-protected packages: recognising the encryption scheme, checking the password
// and decrypting the package into the plain ZIP bytes (Agile and Standard encryption only).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"
#include "formats/crypto/primitives.h"
#include "formats/package/xml.h"

namespace quorvane::crypto {

struct DecryptError {
  enum class Kind : std::uint8_t { WrongPassword, Unsupported, Damaged };
  static constexpr Kind WrongPassword = Kind::WrongPassword;
  static constexpr Kind Unsupported = Kind::Unsupported;
  static constexpr Kind Damaged = Kind::Damaged;

  Kind kind = Kind::Damaged;
  std::string detail;  // names the scheme or the fault; empty for a wrong password

  static DecryptError wrong_password() { return {Kind::WrongPassword, {}}; }
  static DecryptError unsupported(std::string d) { return {Kind::Unsupported, std::move(d)}; }
  static DecryptError damaged(std::string d) { return {Kind::Damaged, std::move(d)}; }
  bool operator==(const DecryptError&) const = default;
};

template <class T>
using DResult = Result<T, DecryptError>;

constexpr std::uint32_t max_spin_count = 10'000'000;

// One keyData or encryptedKey element of an Agile descriptor.
struct Params {
  std::string salt;  // 1 to 64 bytes
  std::size_t key_bytes = 16;
  Hash hash;

  static DResult<Params> read(const El& el);
  // hash(salt + block key), cut to 16 bytes or padded with 0x36.
  std::string iv(std::string_view block_key) const;
};

struct AgileDescriptor {
  Params key_data;
  Params key_encryptor;
  std::uint32_t spin_count = 0;
  std::string verifier_input;
  std::string verifier_hash;
  std::string key_value;
  // The data-integrity element, when present: both values base64-decoded.
  bool has_integrity = false;
  std::string hmac_key;
  std::string hmac_value;
};

struct StandardHeader {
  std::array<unsigned char, 16> salt{};
  std::array<unsigned char, 16> verifier{};
  std::array<unsigned char, 32> verifier_hash{};
  std::size_t key_bytes = 16;
};

struct Streams {
  std::string info;
  std::string package;
};

struct Scheme {
  struct Agile {
    std::string_view descriptor;
  };
  struct Standard {
    std::string_view header;
  };
  std::variant<Agile, Standard> v;
};

struct Decrypted {
  std::string package;
  // An Agile package whose stored HMAC does not match its contents (opened all the same: some
  // writers store a wrong one).
  bool integrity_failed = false;
};

DResult<Streams> streams(std::string_view file);
DResult<Scheme> scheme(std::string_view info);
DResult<StandardHeader> standard_header(std::string_view header);
DResult<AgileDescriptor> agile_descriptor(std::string_view descriptor);
// The stated size and the encrypted bytes after the size field.
DResult<std::pair<std::uint64_t, std::string_view>> package_parts(std::string_view package);

// The password the binary file format names for workbooks protected only against changes: the
// application encrypts such a file with it so that anyone may open it, and opens it without
// asking. It opens those files and is never tried for anything else.
inline constexpr std::string_view write_protection_password = "VelvetSweatshop";

// Succeeds when the file's scheme can be opened with a password; needs none.
DResult<void> check_encryption(std::string_view file);
// The plain package bytes (exactly the stated size). The password is used only during the call.
DResult<Decrypted> decrypt(std::string_view file, std::string_view password);

}  // namespace quorvane::crypto
