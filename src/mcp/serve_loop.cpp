// Server::serve: the reading thread, the worker that runs requests in order under their budgets,
// and the timer that answers a waiting ping out of turn.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "core/text.h"
#include "core/work_budget.h"
#include "json/json_reader.h"
#include "mcp/server.h"

namespace quorvane {
namespace {

// Room for a line's own surrounding blanks and carriage return: the size limit applies to the
// trimmed text, but the reader must still stop storing somewhere.
constexpr std::size_t line_slack = 4096;

// The worker's stack: as large as the program's own work stack, for the same deep work.
constexpr std::size_t worker_stack_bytes = std::size_t{64} << 20;

// A request costs memory before any command looks at the budget: its parsed form and what the
// tools make of it, about this many times its text. A request that would take the work past the
// memory budget is refused before it runs, with the budget's message, and the server goes on.
constexpr std::uint64_t request_cost = 16;
void note_request(std::size_t bytes) {
  const work::Doing doing("the request");
  static_cast<void>(memory_budget::allow(std::uint64_t{bytes} * request_cost));
}

using Clock = std::chrono::steady_clock;

// One line read, waiting for its turn.
struct Item {
  std::optional<std::string> ready;  // a reply known when the line was read (its faults, a ping)
  Json message;
  std::string text;  // the trimmed line, for the id's spelling
  std::optional<Json> id;
  bool ping = false;
  Clock::time_point due;   // a ping: when it is answered out of turn
  bool answered = false;   // a ping answered out of turn
  bool cancelled = false;  // named by "notifications/cancelled": no reply
};

// A thread with a stack of a chosen size, joined on destruction.
class Thread {
 public:
  explicit Thread(std::function<void()> body) : body_(std::move(body)) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return;
    pthread_attr_setstacksize(&attr, worker_stack_bytes);
    started_ = pthread_create(&thread_, &attr, &Thread::entry, this) == 0;
    pthread_attr_destroy(&attr);
  }
  ~Thread() { join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  bool started() const { return started_; }
  void join() {
    if (started_) pthread_join(thread_, nullptr);
    started_ = false;
  }

 private:
  static void* entry(void* self) {
    static_cast<Thread*>(self)->body_();
    return nullptr;
  }
  std::function<void()> body_;
  pthread_t thread_{};
  bool started_ = false;
};

bool id_usable(const Json* id) { return id && (id->is_string() || id->is_number()); }

// A request that only a ping's answer needs: nothing of the backend is touched.
bool is_ping(const Json& m) {
  const Json* method = m.get("method");
  if (!method || !method->is_string() || *method->as_string() != "ping" || !id_usable(m.get("id"))) return false;
  const Json* params = m.get("params");
  return !params || params->is_null() || params->is_object();
}

bool is_cancel(const Json& m) {
  const Json* method = m.get("method");
  return method && method->is_string() && *method->as_string() == "notifications/cancelled" && !m.get("id");
}

class Loop {
 public:
  Loop(Server& server, LineOut& out) : server_(server), out_(out) {}

  Result<void, std::string> run(LineIn& in) {
    Thread worker([this] { work(); });
    if (!worker.started()) return in_turn(in);
    Thread timer([this] { time_pings(); });
    std::optional<std::string> read_error = read(in);
    {
      std::lock_guard lk(m_);
      input_done_ = true;
    }
    work_cv_.notify_all();
    worker.join();
    {
      std::lock_guard lk(m_);
      finished_ = true;
    }
    timer_cv_.notify_all();
    timer.join();
    if (read_error) return Err{*read_error};
    if (write_error_) return Err{*write_error_};
    return {};
  }

 private:
  // Without a worker thread: each line to completion before the next is read.
  Result<void, std::string> in_turn(LineIn& in) {
    std::string line;
    for (;;) {
      auto status = in.read_line(line, mcp_max_message + line_slack);
      if (!status) return Err{status.error()};
      if (*status == LineStatus::End) return {};
      std::optional<std::string> reply;
      if (*status == LineStatus::TooLong) {
        reply = mcp::error(nullptr, -32600, "message too large (16 MB max)").dump();
      } else if (!utf8_valid(line)) {
        reply = mcp::error(nullptr, -32700, "message is not valid UTF-8").dump();
      } else {
        WorkBudget budget(server_.options().max_seconds);
        WorkScope scope(budget);
        note_request(line.size());
        reply = server_.handle_line(line);
      }
      if (!reply) continue;
      if (auto written = out_.write_line(*reply); !written) return Err{written.error()};
    }
  }

  // Reads lines into the queue until the input ends, fails, or a write failed; the read error.
  std::optional<std::string> read(LineIn& in) {
    std::string line;
    for (;;) {
      {
        std::lock_guard lk(m_);
        if (write_error_) return std::nullopt;
      }
      auto status = in.read_line(line, mcp_max_message + line_slack);
      if (!status) return status.error();
      if (*status == LineStatus::End) return std::nullopt;
      auto item = std::make_shared<Item>();
      if (*status == LineStatus::TooLong) {
        item->ready = mcp::error(nullptr, -32600, "message too large (16 MB max)").dump();
      } else if (!utf8_valid(line)) {
        item->ready = mcp::error(nullptr, -32700, "message is not valid UTF-8").dump();
      } else {
        const std::string_view text = trim(line);
        if (text.empty()) continue;
        if (text.size() > mcp_max_message) {
          item->ready = mcp::error(nullptr, -32600, "message too large (16 MB max)").dump();
        } else if (auto parsed = parse_json(text); !parsed) {
          item->ready = mcp::parse_error(text, parsed.error().text());
        } else if (is_cancel(*parsed)) {
          cancel(*parsed);
          continue;
        } else {
          if (const Json* id = parsed->get("id"); id && parsed->is_object()) item->id = *id;
          if (is_ping(*parsed)) {
            item->ping = true;
            item->ready = server_.reply_to(*parsed, text);
            item->due = Clock::now() + std::chrono::milliseconds(server_.options().ping_wait_ms);
          } else {
            item->message = std::move(*parsed);
            item->text = std::string(text);
          }
        }
      }
      {
        std::lock_guard lk(m_);
        queue_.push_back(item);
      }
      work_cv_.notify_one();
      if (item->ping) timer_cv_.notify_one();
    }
  }

  // "notifications/cancelled": the named request stops (running) or never starts (waiting).
  void cancel(const Json& message) {
    const Json* params = message.get("params");
    const Json* id = params ? params->get("requestId") : nullptr;
    if (!id_usable(id)) return;
    std::lock_guard lk(m_);
    if (running_ && running_->id && *running_->id == *id && !running_->ping) {
      running_->cancelled = true;
      if (running_budget_) running_budget_->cancel();
    }
    for (auto& item : queue_) {
      if (item->id && *item->id == *id && !item->ping) item->cancelled = true;
    }
  }

  void write(const std::string& reply) {
    std::lock_guard lk(out_m_);
    if (write_error_) return;
    auto written = out_.write_line(reply);
    if (written) return;
    {
      std::lock_guard state(m_);
      write_error_ = written.error();
    }
    work_cv_.notify_all();
    timer_cv_.notify_all();
  }

  void work() {
    for (;;) {
      std::shared_ptr<Item> item;
      {
        std::unique_lock lk(m_);
        work_cv_.wait(lk, [&] { return !queue_.empty() || input_done_ || write_error_; });
        if (write_error_ || queue_.empty()) return;
        item = std::move(queue_.front());
        queue_.pop_front();
        if (item->cancelled || item->answered) continue;
        item->answered = true;  // a ping is no longer the timer's
        running_ = item;
      }
      std::optional<std::string> reply = item->ready;
      if (!item->ping && !reply) {
        WorkBudget budget(server_.options().max_seconds);
        {
          std::lock_guard lk(m_);
          running_budget_ = &budget;
          if (item->cancelled) budget.cancel();
        }
        {
          WorkScope scope(budget);
          note_request(item->text.size());
          reply = server_.reply_to(item->message, item->text);
        }
        std::lock_guard lk(m_);
        running_budget_ = nullptr;
      }
      bool dropped;
      {
        std::lock_guard lk(m_);
        dropped = item->cancelled;
        running_.reset();
      }
      if (reply && !dropped) write(*reply);
    }
  }

  void time_pings() {
    std::unique_lock lk(m_);
    for (;;) {
      if (finished_ || write_error_) return;
      std::shared_ptr<Item> next;
      for (const auto& item : queue_) {
        if (item->ping && !item->answered && !item->cancelled && (!next || item->due < next->due)) next = item;
      }
      if (!next) {
        timer_cv_.wait(lk);
        continue;
      }
      if (Clock::now() < next->due) {
        timer_cv_.wait_until(lk, next->due);
        continue;
      }
      next->answered = true;
      lk.unlock();
      if (next->ready) write(*next->ready);
      lk.lock();
    }
  }

  Server& server_;
  LineOut& out_;
  std::mutex m_;  // everything below but the output
  std::mutex out_m_;
  std::condition_variable work_cv_;
  std::condition_variable timer_cv_;
  std::deque<std::shared_ptr<Item>> queue_;
  std::shared_ptr<Item> running_;
  WorkBudget* running_budget_ = nullptr;
  bool input_done_ = false;
  bool finished_ = false;
  std::optional<std::string> write_error_;
};

}  // namespace

Result<void, std::string> Server::serve(LineIn& in, LineOut& out) {
  Loop loop(*this, out);
  return loop.run(in);
}

}  // namespace quorvane
