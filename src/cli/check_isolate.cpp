// One file's check in a child process: a crash, exhausted memory or an evaluation that does not
// end becomes that file's error, and the run goes on with the next file.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "cli/check.h"
#include "core/clock.h"
#include "core/decimal_text.h"
#include "core/num.h"
#include "core/sanitized.h"
#include "core/work_budget.h"
#include "core/value_json.h"
#include "json/json.h"

namespace quorvane::check {
namespace {

Json value_json(const Value& v) { return to_json(v); }

// An absent entry and one that read_from_json refuses both give a default Value, so nothing half
// read into `v` is returned.
Value value_from(const Json* j) {
  Value v;
  if (!j || !read_from_json(*j, v)) return Value();
  return v;
}

Json texts_json(const std::vector<std::string>& texts) {
  JsonArray out;
  for (const std::string& t : texts) out.push_back(Json(t));
  return Json(std::move(out));
}

// Entries that are not strings are skipped, so the result can be shorter than the array. A null
// pointer or a value that is no array gives an empty list.
std::vector<std::string> texts_from(const Json* j) {
  std::vector<std::string> out;
  if (!j || !j->as_array()) return out;
  for (const Json& t : *j->as_array())
    if (const std::string* s = t.as_string()) out.push_back(*s);
  return out;
}

// A missing key and a value that is no unsigned number both read as 0; callers cannot tell these
// from a count of 0.
u64 count_of(const Json& o, std::string_view key) {
  const Json* j = o.get(key);
  return j ? j->as_u64().value_or(0) : 0;
}

std::optional<std::string> opt_text(const Json& o, std::string_view key) {
  const Json* j = o.get(key);
  if (!j || !j->as_string()) return std::nullopt;
  return *j->as_string();
}

// One write may take only part of the text, so the loop drops what was taken and goes on with the
// rest. An interrupted write is tried again; another error gives up silently, and the reader finds
// the text cut short.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Milliseconds in, seconds out: 1500 becomes the text of 1.5.
std::string seconds_text(double ms) { return plain_decimal_text(ms / 1000); }

}  // namespace

// The keys, and the order inside each inner array, are a contract with decode_report: a field
// added here alone is lost on the way to the parent.
std::string encode_report(const FileReport& r) {
  JsonArray mismatches;
  for (const Mismatch& m : r.calc.mismatches) {
    mismatches.push_back(Json(JsonObject{{"cell", Json(m.cell)},
                                         {"formula", Json(m.formula)},
                                         {"functions", texts_json(m.functions)},
                                         {"expected", value_json(m.expected)},
                                         {"actual", value_json(m.actual)},
                                         {"kind", Json(m.kind)},
                                         {"primary", Json(m.primary)}}));
  }
  JsonArray functions;
  // Written by position: name, checked, mismatched, primary. decode_report refuses the whole
  // report when an entry does not have exactly four items, so both sides must change together.
  for (const auto& [name, s] : r.calc.functions)
    functions.push_back(Json(JsonArray{Json(name), Json(s.checked), Json(s.mismatched), Json(s.primary)}));
  JsonArray signatures;
  for (const auto& [sig, n] : r.calc.signatures) signatures.push_back(Json(JsonArray{Json(sig), Json(n)}));
  const CalcReport& c = r.calc;
  JsonObject out{{"path", Json(r.path)},
                 {"warnings", Json(r.warnings)},
                 {"formulaCells", Json(c.formulaCells)},
                 {"checked", Json(c.checked)},
                 {"matched", Json(c.matched)},
                 {"mismatched", Json(c.mismatched)},
                 {"noOracle", Json(c.noOracle)},
                 {"volatile", Json(c.volatile_)},
                 {"staleCache", Json(c.staleCache)},
                 {"mismatches", Json(std::move(mismatches))},
                 {"functions", Json(std::move(functions))},
                 {"signatures", Json(std::move(signatures))}};
  // The key is left out when there is no error, which is how decode_report restores an empty
  // optional rather than an empty text.
  if (r.error) out.set("error", Json(*r.error));
  if (r.roundTrip) {
    JsonArray cats;
    for (const Category& cat : r.roundTrip->categories)
      cats.push_back(Json(JsonArray{Json(cat.name), Json(cat.diffs), texts_json(cat.examples)}));
    JsonArray dropped;
    for (const DroppedKind& k : r.roundTrip->dropped)
      dropped.push_back(Json(JsonArray{Json(k.kind), Json(k.read), Json(k.written), Json(k.told)}));
    JsonObject rt{{"categories", Json(std::move(cats))}, {"dropped", Json(std::move(dropped))}};
    if (r.roundTrip->error) rt.set("error", Json(*r.roundTrip->error));
    out.set("roundTrip", Json(std::move(rt)));
  }
  return Json(std::move(out)).dump();
}

// Strict about shape, lenient about values. Text that is no JSON object, a report without a path,
// or a positional entry of the wrong length or without a leading name gives nullopt; other missing
// or mistyped values become 0, false, empty text or an empty list.
std::optional<FileReport> decode_report(std::string_view text) {
  Json j;
  if (!read_json_text(text, j) || !j.is_object()) return std::nullopt;
  FileReport r;
  auto path = opt_text(j, "path");
  if (!path) return std::nullopt;
  r.path = *path;
  r.error = opt_text(j, "error");
  r.warnings = count_of(j, "warnings");
  CalcReport& c = r.calc;
  c.formulaCells = count_of(j, "formulaCells");
  c.checked = count_of(j, "checked");
  c.matched = count_of(j, "matched");
  c.mismatched = count_of(j, "mismatched");
  c.noOracle = count_of(j, "noOracle");
  c.volatile_ = count_of(j, "volatile");
  const Json* stale = j.get("staleCache");
  c.staleCache = stale && stale->as_bool().value_or(false);
  if (const Json* ms = j.get("mismatches"); ms && ms->as_array()) {
    for (const Json& m : *ms->as_array()) {
      Mismatch out;
      out.cell = opt_text(m, "cell").value_or("");
      out.formula = opt_text(m, "formula").value_or("");
      out.functions = texts_from(m.get("functions"));
      out.expected = value_from(m.get("expected"));
      out.actual = value_from(m.get("actual"));
      out.kind = opt_text(m, "kind").value_or("");
      const Json* p = m.get("primary");
      out.primary = p && p->as_bool().value_or(false);
      c.mismatches.push_back(std::move(out));
    }
  }
  if (const Json* fs = j.get("functions"); fs && fs->as_array()) {
    for (const Json& f : *fs->as_array()) {
      const JsonArray* a = f.as_array();
      if (!a || a->size() != 4 || !(*a)[0].as_string()) return std::nullopt;
      c.functions[*(*a)[0].as_string()] =
          FnStat{(*a)[1].as_u64().value_or(0), (*a)[2].as_u64().value_or(0), (*a)[3].as_u64().value_or(0)};
    }
  }
  if (const Json* ss = j.get("signatures"); ss && ss->as_array()) {
    for (const Json& s : *ss->as_array()) {
      const JsonArray* a = s.as_array();
      if (!a || a->size() != 2 || !(*a)[0].as_string()) return std::nullopt;
      c.signatures[*(*a)[0].as_string()] = (*a)[1].as_u64().value_or(0);
    }
  }
  // roundTrip is set only when its object is present, so a report without a round trip stays
  // distinct from one whose round trip found no differences.
  if (const Json* rt = j.get("roundTrip"); rt && rt->is_object()) {
    RoundTrip out;
    out.error = opt_text(*rt, "error");
    if (const Json* cats = rt->get("categories"); cats && cats->as_array()) {
      for (const Json& cat : *cats->as_array()) {
        const JsonArray* a = cat.as_array();
        if (!a || a->size() != 3 || !(*a)[0].as_string()) return std::nullopt;
        out.categories.push_back(Category{*(*a)[0].as_string(), (*a)[1].as_u64().value_or(0), texts_from(&(*a)[2])});
      }
    }
    if (const Json* ds = rt->get("dropped"); ds && ds->as_array()) {
      for (const Json& d : *ds->as_array()) {
        const JsonArray* a = d.as_array();
        if (!a || a->size() != 4 || !(*a)[0].as_string()) return std::nullopt;
        out.dropped.push_back(DroppedKind{*(*a)[0].as_string(), (*a)[1].as_u64().value_or(0),
                                          (*a)[2].as_u64().value_or(0), (*a)[3].as_bool().value_or(false)});
      }
    }
    r.roundTrip = std::move(out);
  }
  return r;
}

FileReport check_isolated(const std::string& path, std::string_view bytes, double tolerance, u64 max_report,
                          double time_limit_ms) {
  // The bytes need no sending: a forked child starts with a copy of this process's memory, so the
  // references the lambda captures still lead to them there.
  return run_isolated(path, time_limit_ms, [&] { return check_bytes(path, bytes, tolerance, max_report); });
}

// The child runs `work` and sends its encoded report through a pipe; the parent collects it until
// the end of the pipe, an error or the deadline, then reaps the child and decodes the answer.
FileReport run_isolated(const std::string& path, double time_limit_ms, const std::function<FileReport()>& work) {
  int fds[2];
  // Without a pipe, or below without a child, the work runs in this process, where neither the
  // time limit nor the address-space limit applies.
  if (::pipe(fds) != 0) return work();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return work();
  }
  if (pid == 0) {
    ::close(fds[0]);
    // The child's memory is bounded twice: by the memory budget every command has, which the
    // places where input decides sizes check, and by an address-space limit of twice that for
    // everything else (address space runs ahead of the memory in use: reserved heap, stacks).
    // A sanitizer build reserves terabytes of address space for its shadow memory, so there only
    // the budget holds.
    if constexpr (!sanitized_build) {
      const u64 budget = memory_budget::limit();
      // Doubling a budget above half of UINT64_MAX would wrap round to a small limit, so it stays
      // at the maximum instead. file_memory_limit is the floor: a small budget does not push the
      // room below it.
      const u64 room = std::max(file_memory_limit, budget > UINT64_MAX / 2 ? UINT64_MAX : 2 * budget);
      rlimit limit{room, room};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    std::string text;
    try {
      // Encoding is inside the try as well, since building the text can itself run out of memory.
      text = encode_report(work());
    } catch (const std::bad_alloc&) {
      text = encode_report(failed_report(path, too_large_text()));
    } catch (...) {
      text.clear();  // the parent reports an empty answer
    }
    write_all(fds[1], text);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  bool timed_out = false;
  const double start = unix_now_ms().value_or(0);
  char buf[65536];
  // The pipe is drained while the child runs, not after it ends: a pipe holds a limited amount,
  // and a child with a longer report would block in write while the parent waited for its exit.
  for (;;) {
    const double now = unix_now_ms().value_or(start);
    const double left = time_limit_ms - (now - start);
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // Each wait is at most about a second, after which the deadline is checked again. With 2500 ms
    // left it waits 1001 ms; the added 1 keeps a remainder below one millisecond from becoming a
    // zero wait that spins.
    const int ready = ::poll(&p, 1, saturating_cast<int>(std::min(left, 1000.0)) + 1);
    if (ready < 0 && errno != EINTR) break;
    // Zero means this wait ran out and a negative value here means a signal interrupted it; both
    // go back to the deadline check.
    if (ready <= 0) continue;
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the pipe, reached because the parent closed its own write end above.
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  // The kill comes before waitpid, which would otherwise wait for as long as the child keeps
  // running. The child is not yet reaped, so its pid cannot have passed to another process.
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out)
    return failed_report(path, "not finished within " + seconds_text(time_limit_ms) + " seconds, the limit for one file");
  // A report that decodes is taken whatever the exit status says; the status only explains a
  // missing or unreadable one.
  if (auto r = decode_report(answer)) return std::move(*r);
  std::string why = "the check ended without a report";
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    why = "the check ended on signal " + std::to_string(sig);
    // The abbreviation comes without its prefix, so a segmentation fault reads "(SIGSEGV)"; a
    // number without a name gives null and stands alone.
    if (const char* name = ::sigabbrev_np(sig)) why += std::string(" (SIG") + name + ")";
  }
  return failed_report(path, "internal error while checking: " + why);
}

}  // namespace quorvane::check
