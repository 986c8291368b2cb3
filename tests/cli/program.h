// Runs the built quorvane-cli program and captures what it prints and its exit status.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::cli::testing {

// Starts a program as a child process, waits for it to end and hands back what it printed with its
// exit status. run_program passes the path in QV_CLI_PATH to run_executable, which sends the
// streams to files named by temp_path, reads them with slurp and deletes them. Those names hold
// the process id but repeat from call to call, so calls within one process must not overlap.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string temp_path(const std::string& name) {
  return std::string(::testing::TempDir()) + "qv_cli_" + std::to_string(::getpid()) + "_" + name;
}

// Runs `program` with `args`. stdout_fd, when not -1, replaces the captured standard output (a
// pipe or /dev/full).
inline Outcome run_executable(const std::string& program, const std::vector<std::string>& args, int stdout_fd = -1) {
  std::string out_path = temp_path("stdout"), err_path = temp_path("stderr");
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = stdout_fd != -1 ? stdout_fd : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // execv wants writable strings and a null pointer at the end, so the arguments are copied
    // first.
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome o;
  o.out = stdout_fd != -1 ? std::string() : slurp(out_path);
  o.err = slurp(err_path);
  // Death by a signal gives 128 plus its number, so signal 13 reads as 141; 127 is also what the
  // child returns when execv fails.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return o;
}

inline Outcome run_program(const std::vector<std::string>& args, int stdout_fd = -1) {
  return run_executable(QV_CLI_PATH, args, stdout_fd);
}

}  // namespace quorvane::cli::testing
