// EngineError: why a command failed, in six kinds, each with its fixed message text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

struct EngineError {
  enum class Kind : std::uint8_t { UnknownCommand, Unavailable, InvalidParams, NoWorkbook, Message, Internal };

  Kind kind = Kind::Message;
  std::string first;   // the command id, a parameter name, or the plain message
  std::string second;  // the reason, the parameter message or the failure text
  // What a plain message is about, for the few refusals a front end words its own way (the
  // command line takes a password as an option, not at a dialog); the text stays the message.
  enum class Cause : std::uint8_t { None, PasswordNeeded };
  Cause cause = Cause::None;

  // `nearest`: the ids the text offers instead ("`a`, `b`"), or empty.
  static EngineError unknown_command(std::string_view id, std::string_view nearest = {}) {
    return {Kind::UnknownCommand, std::string(id), std::string(nearest)};
  }
  static EngineError unavailable(std::string_view id, std::string_view reason) {
    return {Kind::Unavailable, std::string(id), std::string(reason)};
  }
  static EngineError invalid_params(std::string_view what, std::string_view message) {
    return {Kind::InvalidParams, std::string(what), std::string(message)};
  }
  static EngineError no_workbook() { return {Kind::NoWorkbook, {}, {}}; }
  static EngineError message(std::string_view text) { return {Kind::Message, std::string(text), {}}; }
  static EngineError internal(std::string_view id, std::string_view failure) {
    return {Kind::Internal, std::string(id), std::string(failure)};
  }

  // The text a caller sees.
  std::string text() const;

  bool operator==(const EngineError&) const = default;
};

}  // namespace quorvane
