// Add-ins: the engine extends through its MCP server and stored scripts instead, and says so.
#include <utility>

#include "engine/cmd/format/handlers.h"
#include "json/json.h"

namespace quorvane::cmd::format {

Reply add_ins(Session&, const Params&) {
  JsonObject out;
  out.set("addIns", Json::array());
  out.set("hint", "Use quorvane-cli mcp or Automate \xE2\x80\xBA scripts");
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::format
