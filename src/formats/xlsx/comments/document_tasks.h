// Document tasks kept as read, made to name only the threaded comments a save writes.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/kept_content/content.h"

namespace quorvane::comments_part {

// A document task part's text with every task naming only entries held (`held`: the ids of the
// threads and replies a save writes). A task whose thread is gone goes, and its title (else its
// id) is added to `gone`; a step of a task's history that names a reply gone names the task's
// thread instead, where the task still stands. None when the text names nothing gone, or cannot
// be taken apart (it then goes back as read).
struct MendedTasks {
  std::string text;
  std::vector<std::string> gone;
  std::size_t left = 0;  // the tasks that stay
};
std::optional<MendedTasks> mend_tasks(std::string_view text, const std::set<std::string>& held);

// Every threaded-comment id the document task parts kept as read name: each task's thread and the
// entry each step of its history was taken in. No new thread, reply or copy may take one: a task
// whose thread was deleted would otherwise be saved on whatever took its id.
std::set<std::string> task_named_ids(const KeptContent& kept);

// The workbook's kept content with its document task parts mended (`mend_tasks`) to the ids this
// save wrote; a part left with no task goes with its relationship. A task that goes is told in
// `warnings`. None when every task part goes back as read.
std::optional<KeptContent> tasks_mended(const KeptContent& kept, const std::set<std::string>& held,
                                        std::vector<std::string>* warnings);

}  // namespace quorvane::comments_part
