// Closing and switching documents, their properties, and the options dialog.
#include <cmath>
#include <string>
#include <utility>

#include "engine/typed/params.h"
#include "engine/cmd/file/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "model/workbook_json.h"

namespace quorvane::cmd::file {

// A dirty document stays open unless `force` is true; the save-changes dialog is queued instead.
Reply close_workbook(Session& s, const Params& p) {
  const bool force = p.flag("force").value_or(false);
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  if ((*d)->dirty() && !force) {
    JsonObject params;
    params.set("title", (*d)->display_title());
    queue_dialog(s, "saveChanges", Json(std::move(params)));
    JsonObject out;
    out.set("closed", false);
    out.set("dirty", true);
    return Json(std::move(out));
  }
  s.close_document(s.active);
  JsonObject out;
  out.set("closed", true);
  return Json(std::move(out));
}

// An edit like any other, so the change is undoable; the answer is every property after it.
Reply properties(Session& s, const Params& p) {
  return edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    DocProps& props = c.wb.props;
    const std::pair<std::string_view, std::string*> fields[] = {
        {"title", &props.title},       {"subject", &props.subject},   {"author", &props.author},
        {"company", &props.company},   {"keywords", &props.keywords}, {"description", &props.description},
    };
    for (const auto& [key, field] : fields)
      if (auto text = p.text(key)) *field = std::string(*text);
    return to_json(props);
  });
}

// Settings are changed by their own commands; this only tells them, and asks for the dialog.
Reply options(Session& s, const Params&) {
  queue_dialog(s, "options");
  JsonObject out;
  if (!s.has_document()) {
    out.set("calculation", Json());
    return Json(std::move(out));
  }
  const CalcSettings& c = s.documents[s.active].wb->calc;
  std::string_view mode = "automatic";
  if (c.mode == CalcMode::AutomaticExceptTables) mode = "automaticExceptTables";
  if (c.mode == CalcMode::Manual) mode = "manual";
  JsonObject calc;
  calc.set("iterative", c.iterative);
  calc.set("maxChange", std::isfinite(c.max_change) ? Json(c.max_change) : Json());
  calc.set("maxIterations", Json(c.max_iterations));
  calc.set("mode", mode);
  out.set("calculation", Json(std::move(calc)));
  return Json(std::move(out));
}

Reply activate(Session& s, const Params& p) {
  const std::uint32_t index = *p.whole("index");
  if (index >= s.documents.size()) return Err{p.bad("no such window")};
  s.active = index;
  return Json();
}

}  // namespace quorvane::cmd::file
