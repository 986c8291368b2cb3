// NameText: the formula text of a defined name, shared by every snapshot of a workbook until one
// of them is given a new text.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "json/json_reader.h"

namespace quorvane {

// A workbook is copied for each edit and each copy stays in the undo history, while a name may
// hold a large store (the scripts kept in a hidden name run to megabytes): copying such a text
// with every copy of the workbook made each edit cost its size. A NameText reads like a constant
// std::string; setting one makes a new text and leaves every copy that shares the old one alone.
class NameText {
 public:
  NameText() = default;
  NameText(std::string text);
  NameText(std::string_view text) : NameText(std::string(text)) {}
  NameText(const char* text) : NameText(std::string(text)) {}

  NameText& operator=(std::string text);
  NameText& operator=(std::string_view text) { return *this = std::string(text); }
  NameText& operator=(const char* text) { return *this = std::string(text); }

  const std::string& str() const { return text_ ? *text_ : empty_text(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }

  std::size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }
  char front() const { return str().front(); }
  char back() const { return str().back(); }
  const char* data() const { return str().data(); }
  const char* c_str() const { return str().c_str(); }
  bool starts_with(std::string_view s) const { return str().starts_with(s); }

  bool operator==(const NameText& o) const { return text_ == o.text_ || str() == o.str(); }
  friend bool operator==(const NameText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const NameText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const NameText& a, const char* b) { return a.str() == b; }
  friend std::string operator+(std::string_view a, const NameText& b) { return std::string(a) + b.str(); }
  friend std::string operator+(const NameText& a, std::string_view b) { return a.str() + std::string(b); }

 private:
  static const std::string& empty_text();
  std::shared_ptr<const std::string> text_;  // null for the empty text
};

JsonStatus read_json(JsonReader& r, NameText& out);
// The text, for messages of tests and logs.
std::ostream& operator<<(std::ostream& os, const NameText& text);

}  // namespace quorvane
