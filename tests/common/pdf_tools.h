// Checks PDF files with the poppler and qpdf command-line tools (installed by scripts/setup.sh).
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace quorvane::pdf_testing {

struct ToolRun {
  int status = -1;
  std::string out;  // standard output and standard error together
};

inline ToolRun run_tool(const std::string& command) {
  ToolRun r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, got);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string temp_pdf(const std::string& name) {
  return std::string(::testing::TempDir()) + "qv_pdf_" + std::to_string(::getpid()) + "_" + name;
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// qpdf's structural check; the file is valid when it exits 0 without warnings (status 3).
inline void expect_valid_pdf(const std::string& path) {
  const ToolRun r = run_tool("qpdf --check '" + path + "'");
  EXPECT_EQ(r.status, 0) << r.out;
}

// The text of the file, pages separated by form feeds.
inline std::string pdf_text(const std::string& path) { return run_tool("pdftotext -layout '" + path + "' -").out; }

}  // namespace quorvane::pdf_testing
