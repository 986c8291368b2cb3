// The handlers of the file family's rows: opening and creating documents, saving and exporting
// them, and the document and window commands.
#pragma once

#include <string>

#include "engine/bus/command.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::file {

// Opening and creating (open.cpp).
Reply new_workbook(Session& s, const Params& p);
Reply open_workbook(Session& s, const Params& p);

// Saving and exporting (save.cpp).
Reply save(Session& s, const Params& p);
Reply save_as(Session& s, const Params& p);
Reply save_bytes(Session& s, const Params& p);
Reply export_csv(Session& s, const Params& p);
Reply export_html(Session& s, const Params& p);

// The open documents (documents.cpp).
Reply close_workbook(Session& s, const Params& p);
Reply properties(Session& s, const Params& p);
Reply options(Session& s, const Params& p);
Reply activate(Session& s, const Params& p);

// Queues a dialog for a user interface.
void queue_dialog(Session& s, std::string name, Json params = Json::object());

}  // namespace quorvane::cmd::file
