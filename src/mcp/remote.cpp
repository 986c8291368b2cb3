// The control-link client: request lines out, reply lines back, with a single resend of a
// request that never left.
#include "mcp/remote.h"

#include <utility>

#include "core/text.h"
#include "json/json_reader.h"
#include "json/json_writer.h"

namespace quorvane {
namespace {

constexpr std::size_t reader_buffer = 8192;

bool is_port(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  return true;
}

// {"id":N,"method":...,"params":...} in exactly that key order.
std::string request_text(std::uint64_t id, std::string_view method, const Json& params) {
  std::string out = "{\"id\":" + std::to_string(id) + ",\"method\":";
  out += Json(method).dump();
  out += ",\"params\":";
  out += params.dump();
  out += '}';
  return out;
}

}  // namespace

std::string control_addr(std::string_view text) {
  if (is_port(text)) return "127.0.0.1:" + std::string(text);
  return std::string(text);
}

Result<std::unique_ptr<Remote>, std::string> Remote::connect(std::string addr) {
  return connect(std::move(addr), std::make_unique<TcpDialer>());
}

Result<std::unique_ptr<Remote>, std::string> Remote::connect(std::string addr, std::unique_ptr<Dialer> dialer) {
  auto remote = std::make_unique<Remote>(Key{}, std::move(addr), std::move(dialer));
  if (auto ok = remote->reconnect(); !ok) return Err{ok.error()};
  return remote;
}

std::string Remote::describe() const { return "connected to the Quorvane app at " + addr_; }

void Remote::disconnect() {
  reader_.reset();
  stream_.reset();
}

Result<void, std::string> Remote::reconnect() {
  disconnect();
  auto stream = dialer_->dial(addr_);
  if (!stream) return Err{stream.error()};
  stream_ = std::move(*stream);
  reader_ = std::make_unique<BufferedLineIn>(*stream_, reader_buffer);
  return {};
}

Result<std::optional<std::string>, Remote::TripError> Remote::roundtrip(std::string_view request) {
  // A connection the application has already closed (after its last reply, say) is replaced
  // before anything is written, so the request still goes out exactly once.
  if (stream_ && stream_->peer_closed()) disconnect();
  if (!stream_) {
    if (auto ok = reconnect(); !ok) return Err{TripError{Stage::NotSent, ok.error()}};
  }
  // However the application trickles its reply, the request ends by its deadline.
  stream_->set_deadline(std::chrono::steady_clock::now() + request_timeout_);
  std::string line(request);
  line.push_back('\n');
  std::string_view rest = line;
  while (!rest.empty()) {
    auto n = stream_->send(std::span<const char>(rest.data(), rest.size()));
    const Stage stage = rest.size() == line.size() ? Stage::NotSent : Stage::Sent;
    if (!n) return Err{TripError{stage, n.error()}};
    if (*n == 0) return Err{TripError{stage, "failed to write whole buffer"}};
    rest.remove_prefix(*n);
  }
  std::string reply;
  auto status = reader_->read_line(reply, control_max_reply);
  if (!status) return Err{TripError{Stage::Sent, status.error()}};
  switch (*status) {
    case LineStatus::End: return Err{TripError{Stage::Sent, "control channel closed"}};
    case LineStatus::TooLong: return std::optional<std::string>();
    case LineStatus::Line: break;
  }
  if (!utf8_valid(reply)) return Err{TripError{Stage::Sent, "stream did not contain valid UTF-8"}};
  return std::optional<std::string>(std::move(reply));
}

Result<Json, std::string> Remote::call(std::string_view method, Json params) {
  const std::uint64_t id = next_id_++;
  const std::string request = request_text(id, method, params);
  auto reply = roundtrip(request);
  if (!reply && reply.error().stage == Stage::NotSent) {
    // Nothing reached the application, so sending again cannot run the request twice.
    disconnect();
    reply = roundtrip(request);
  }
  if (!reply) {
    // The connection's state is unknown (a reply may still arrive on it): start afresh next time.
    disconnect();
    return Err{"Quorvane app at " + addr_ + " is not reachable: " + reply.error().text};
  }
  if (!*reply) return Err{std::string("bad reply from app: reply line longer than 268435456 bytes")};
  auto parsed = parse_json(trim(**reply));
  if (!parsed) return Err{"bad reply from app: " + parsed.error().text()};
  if (const Json* ok = parsed->get("ok"); ok && ok->as_bool() == std::optional<bool>(true)) {
    const Json* result = parsed->get("result");
    return result ? *result : Json();
  }
  if (const Json* err = parsed->get("error"); err && err->is_string()) return Err{*err->as_string()};
  return Err{std::string("unknown error")};
}

}  // namespace quorvane
