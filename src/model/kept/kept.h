// Kept: markup a file wrote for something the model holds, beside what the model held when it was
// read; the one rule by which every topic decides between the markup as read and the model.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace quorvane {

// What a writer learns of a kept item: the copy as read (the model's value then and the markup;
// null when nothing is kept) and whether it still stands for the model.
template <class Snapshot, class Markup>
struct KeptAnswer {
  const Snapshot* snapshot = nullptr;
  const Markup* markup = nullptr;
  bool holds = false;  // the model still equals the snapshot

  explicit operator bool() const { return markup != nullptr; }
  // The markup while it holds, else null: for topics that write either the markup or the model.
  const Markup* holding() const { return holds ? markup : nullptr; }
};

// The markup of an element the file left out: the model's defaults stand for it, and a save leaves
// it out again while they still do.
struct Absent {};

// A kept item: the model's value when the file was read (the snapshot) beside the file's markup
// (text, or a topic's own record of texts and parts).
//
// A writer asks one question, `against(now)`: the markup as read, and whether the model still
// equals the snapshot. While it does, the markup goes back as read; once it does not, the item is
// written from the model, merged over the markup where the model owns only part of it (the
// snapshot then says what changed).
//
// Where the markup says no more than the snapshot, a write giving back the value read gives back
// the markup's meaning too (a table set to what it was). Where it says more than the model can (a
// gradient shown as its first colour, an element left out for the reader's defaults, a split pane,
// a background picture, the sort the rows were last put in), a command that writes the topic ends
// the copy, so that a write giving back the value read (the gradient's first colour set as a solid
// fill, Letter set on a sheet that named no paper) still reaches the file. Commands never end
// copies themselves: they write through the model's setters of the topic (`Fill::set`, whose
// fields have no other way in; `Sheet::set_panes`, `Sheet::clear_background`,
// `PrintSettings::set_paper`, `AutoFilter::sorted`, ...), and those end them
// (tests/engine/kept_commands_test.cpp fails on a command that assigns such a field itself). An
// edit that carries the item along (a note moving with its cell, a renamed sheet in a chart's part)
// rewrites it (`rewritten`).
//
// Shared between copies of the workbook and never changed once read. A kept item is how the file
// said what the model holds, never what it holds: it counts in no owner's equality, so owners equal
// in all else are equal whatever their files wrote (a fill, whose element as read is what readers
// draw, compares the element it still writes: `Fill::operator==`).
template <class Snapshot, class Markup = std::string>
class Kept {
 public:
  using Answer = KeptAnswer<Snapshot, Markup>;

  Kept() = default;
  Kept(Snapshot snapshot, Markup markup)
      : as_read_(std::make_shared<const AsRead>(AsRead{std::move(snapshot), std::move(markup)})) {}

  explicit operator bool() const { return static_cast<bool>(as_read_); }

  // The one question. `now` is the model's value of the same kind as the snapshot (or one the
  // snapshot compares with, as a chart part with the chart).
  template <class Now = Snapshot>
  Answer against(const Now& now) const {
    if (!as_read_) return {};
    return Answer{&as_read_->snapshot, &as_read_->markup, as_read_->snapshot == now};
  }

  // The item as an edit carries it: `edit(snapshot, markup)` changes copies of both and answers
  // whether the item can follow (false ends it).
  template <class F>
  Kept rewritten(F&& edit) const {
    if (!as_read_) return {};
    Snapshot snapshot = as_read_->snapshot;
    Markup markup = as_read_->markup;
    if (!edit(snapshot, markup)) return {};
    return Kept(std::move(snapshot), std::move(markup));
  }

  // Ends the copy: the item is written from the model from now on. Only the model's setters call it.
  void end() { as_read_.reset(); }

  bool operator==(const Kept&) const { return true; }

 private:
  struct AsRead {
    Snapshot snapshot;
    Markup markup;
  };
  std::shared_ptr<const AsRead> as_read_;
};

}  // namespace quorvane
