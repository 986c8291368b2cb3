// What the program tests of kept content share: commands run over a workbook by `run`, saved to a
// file, and the parts of the package it saved.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "formats/package/package.h"
#include "program.h"

namespace quorvane::cli::testing {

// `run` over the workbook `in` with `cmds` in their order, saving to `out`.
inline Outcome run_commands(const std::string& in, const std::vector<std::string>& cmds, const std::string& out) {
  std::vector<std::string> args = {"run", "--in", in, "--quiet"};
  for (const std::string& cmd : cmds) args.insert(args.end(), {"--cmd", cmd});
  args.insert(args.end(), {"--out", out});
  return run_program(args);
}

// Every part of a saved package with its text, by name; none when the bytes are no package.
inline std::map<std::string, std::string> parts_of(const std::string& bytes) {
  std::map<std::string, std::string> out;
  auto pkg = Package::open(bytes);
  if (!pkg) return out;
  for (const std::string& name : pkg->entry_names())
    if (auto text = pkg->read(name); text && *text) out[name] = **text;
  return out;
}

// The text of one part of a saved package; empty when the package or the part is missing.
inline std::string part_of(const std::string& bytes, const std::string& name) {
  auto pkg = Package::open(bytes);
  if (!pkg) return {};
  auto text = pkg->read(name);
  return text && *text ? **text : std::string();
}

}  // namespace quorvane::cli::testing
