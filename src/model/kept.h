// Kept: markup a file wrote for something the model holds, beside what the model gave when it
// was read; the one rule by which every topic decides between the markup as read and the model.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace quorvane {

// What was read: the model's value then (`snapshot`) and the file's markup (`markup`, text or a
// topic's own record of texts and parts).
template <class Snapshot, class Markup = std::string>
struct KeptAsRead {
  Snapshot snapshot;
  Markup markup;
};

// A kept item. The writer of its topic asks one question, `holds(now)`: does the model still equal
// the snapshot? While it does, the markup as read goes back; once it does not, the item is written
// from the model (merged over the markup where the model owns only part of it). A command that
// changes the topic ends the copy (`end`) for what it changes, so that a change that happens to
// give back the value read (a gradient's first colour set as a solid fill) is still written.
//
// Shared between copies of the workbook and never changed once read; it is no part of what its
// owner is, so owners equal in all else are equal.
template <class Snapshot, class Markup = std::string>
class Kept {
 public:
  using AsRead = KeptAsRead<Snapshot, Markup>;

  Kept() = default;
  Kept(Snapshot snapshot, Markup markup)
      : as_read_(std::make_shared<const AsRead>(AsRead{std::move(snapshot), std::move(markup)})) {}

  explicit operator bool() const { return static_cast<bool>(as_read_); }
  // The copy as read, whatever the model holds now; null when nothing is kept.
  const AsRead* as_read() const { return as_read_.get(); }

  // The one question: the model equals what it was when read.
  bool holds(const Snapshot& now) const { return as_read_ && as_read_->snapshot == now; }
  // The markup to write back while it holds, else null.
  const Markup* markup_if(const Snapshot& now) const { return holds(now) ? &as_read_->markup : nullptr; }

  // Ends the copy: the item is written from the model from now on.
  void end() { as_read_.reset(); }

  bool operator==(const Kept&) const { return true; }

 private:
  std::shared_ptr<const AsRead> as_read_;
};

}  // namespace quorvane
