#include "vorel/incoming_message.hpp"

#include <array>
#include <limits>

#include "util/json_quick.hpp"
#include "vorel/incoming_headers.hpp"
#include "vorel/models/calendar.hpp"

namespace vorel {

namespace {

using nlohmann::json;
using Kind = IncomingMessage::Kind;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The bytes that matter to the extent of an array or object: quotes and brackets.
constexpr auto kStructural = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'"', '{', '}', '[', ']'}) table[c] = true;
  return table;
}();

// The extent of the JSON value that starts at `at` (after any whitespace), and how deep its arrays and
// objects nest. A value that never closes runs to the end; the reader then says what is wrong with it.
std::string_view next_value(std::string_view text, std::size_t& at, std::size_t& depth_seen) {
  depth_seen = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  std::size_t start = at;
  if (at >= text.size()) return {};
  char first = text[at];
  if (first == '{' || first == '[') {
    int depth = 0;
    const std::size_t n = text.size();
    while (at < n) {
      // Bytes that neither open, close nor quote anything are passed over a table look each.
      while (at < n && !kStructural[static_cast<unsigned char>(text[at])]) ++at;
      if (at >= n) break;
      const char c = text[at];
      if (c == '"') {
        for (++at; at < n && text[at] != '"'; ++at)
          if (text[at] == '\\') ++at;
        ++at;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
        if (static_cast<std::size_t>(depth) > depth_seen) depth_seen = static_cast<std::size_t>(depth);
      } else if (--depth == 0) {
        ++at;
        break;
      }
      ++at;
    }
  } else if (first == '"') {
    for (++at; at < text.size(); ++at) {
      if (text[at] == '\\') {
        ++at;
      } else if (text[at] == '"') {
        ++at;
        break;
      }
    }
  } else {
    while (at < text.size() && !is_space(text[at]) && text[at] != '{' && text[at] != '[' && text[at] != '"' &&
           text[at] != '}' && text[at] != ']' && text[at] != ',' && text[at] != ':')
      ++at;
    if (at == start) ++at;  // a lone delimiter: let the reader refuse it
  }
  if (at > text.size()) at = text.size();
  return text.substr(start, at - start);
}

// The reader's own description of what is wrong, without its exception-id prefix.
std::string describe(const json::exception& e) {
  std::string what = e.what();
  if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
    what.erase(0, close + 2);
  return what;
}

// One value: parsed, or the reader's description of the fault.
struct ReadValue {
  std::optional<json> value;
  std::string fault;
};

ReadValue read_value(std::string_view extent) {
  if (auto value = quick_json(extent)) return {std::move(value), {}};
  try {
    return {json::parse(extent.begin(), extent.end()), {}};
  } catch (const json::exception& e) {
    // A number beyond the double range is an out_of_range, not a parse_error; both are bad text.
    return {std::nullopt, describe(e)};
  }
}

// The top-level members of a header whose nesting is refused, every array and object inside it left
// out; enough to tell a reply and its request identifier. The reader does not recurse.
std::optional<json> shallow_header(std::string_view extent) {
  try {
    json value = json::parse(extent.begin(), extent.end(), [](int depth, json::parse_event_t event, json&) {
      return depth == 0 || (event != json::parse_event_t::object_start && event != json::parse_event_t::array_start);
    });
    if (!value.is_object()) return std::nullopt;
    // A member whose value was left out reads as absent.
    for (auto it = value.begin(); it != value.end();) it = it->is_discarded() ? value.erase(it) : std::next(it);
    return value;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

IncomingMessage refused(std::string_view part, std::optional<std::string> call_id) {
  IncomingMessage m;
  m.kind = Kind::Error;
  m.error = SdkError::parse_error(
      "中台回傳 " + std::string(part) + " 錯誤(nested deeper than " + std::to_string(kMaxNesting) + " levels)",
      std::move(call_id));
  m.too_deep = true;
  return m;
}

IncomingMessage failure(SdkError e) {
  IncomingMessage m;
  m.kind = Kind::Error;
  m.error = std::move(e);
  return m;
}

IncomingMessage with_body(Kind kind, json body) {
  IncomingMessage m;
  m.kind = kind;
  m.body = std::move(body);
  return m;
}

// The integer at `key` of an object body, when it is one that fits 64 bits.
std::optional<std::int64_t> body_integer(const json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(key);
  if (it == body.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

IncomingMessage push_of(PushKind kind, json body) {
  IncomingMessage m = with_body(Kind::Push, std::move(body));
  m.push = kind;
  return m;
}

IncomingMessage classify_notify(const NotifyHeader& header, json body) {
  auto dot = header.t.find('.');
  if (dot == std::string::npos)
    return failure(SdkError::with_err(SdkError::Kind::ResponseFormatError, "無效的主題格式: " + header.t));
  std::string_view topic = std::string_view(header.t).substr(dot + 1);

  // Stocks unless the body names another domain by an integer.
  auto domain = body_integer(body, "domn");
  bool stock = !domain || *domain == 1;

  if (topic.size() != 8) return with_body(Kind::OtherNotify, std::move(body));
  if (topic == "XBFTXORD") {
    auto oxtp = body_integer(body, "_oxtp");
    bool new_order = !oxtp || *oxtp == 0 || *oxtp == 10 || *oxtp == 90;
    PushKind kind = stock ? (new_order ? PushKind::OnOrder : PushKind::OnOrderChanged)
                          : (new_order ? PushKind::OnFutoptOrder : PushKind::OnOrderFutoptChanged);
    return push_of(kind, std::move(body));
  }
  if (topic == "XBFTXFIL") return push_of(stock ? PushKind::OnFilled : PushKind::OnFutoptFilled, std::move(body));
  if (topic == "NGCCALND") {
    // Read only to accept or reject it: an unreadable calendar is reported like any unreadable body.
    if (auto calendar = read_calendar(body); !calendar)
      return failure(
          SdkError::parse_error("Failed to deserialize calendar data: " + calendar.error().text(), std::nullopt));
    return with_body(Kind::CalendarNotify, std::move(body));
  }
  if (topic == "XBSAUTHN") return with_body(Kind::ApiKeyNotify, std::move(body));
  return with_body(Kind::OtherNotify, std::move(body));
}

}  // namespace

std::string_view kind_name(const IncomingMessage& message) {
  switch (message.kind) {
    case Kind::Response: return "Response";
    case Kind::System: return "System";
    case Kind::Push: return push_kind_name(message.push);
    case Kind::CalendarNotify: return "CalendarNotify";
    case Kind::ApiKeyNotify: return "ApiKeyNotify";
    case Kind::OtherNotify: return "OtherNotify";
    case Kind::OtherHeader: return "OtherHeader";
    case Kind::Error: return "Error";
  }
  return "Error";
}

IncomingMessage parse_incoming_message(std::string_view text) {
  std::size_t at = 0;
  std::size_t depth = 0;
  std::string_view header_text = next_value(text, at, depth);
  if (header_text.empty()) return failure(SdkError::with_err(SdkError::Kind::ResponseFormatError, "Empty header"));
  // Nesting beyond the limit is refused before anything recursive touches it (copies, text forms).
  if (depth > kMaxNesting) {
    std::optional<std::string> reply_id;
    if (auto shallow = shallow_header(header_text)) {
      auto headers = deserialize_headers(*shallow);
      if (auto* reply = headers ? std::get_if<ResponseHeader>(&*headers) : nullptr) reply_id = reply->request_id;
    }
    return refused("header", std::move(reply_id));
  }
  ReadValue header_value = read_value(header_text);
  if (!header_value.value)
    return failure(SdkError::parse_error("中台回傳 header 錯誤(" + header_value.fault + ")", std::nullopt));

  auto headers = deserialize_headers(*header_value.value);
  if (!headers)
    return failure(
        SdkError::parse_error("Failed to deserialize header: " + std::string(kNoHeaderMatches), std::nullopt));

  // Replies carry their request identifier in every failure, so that the waiting call ends with it.
  std::optional<std::string> call_id;
  if (auto* reply = std::get_if<ResponseHeader>(&*headers)) {
    if (reply->content_type && *reply->content_type == "text/html")
      return failure(SdkError::protocol_error(reply->request_id));
    call_id = reply->request_id;
  }

  std::string_view body_text = next_value(text, at, depth);
  if (body_text.empty()) {
    if (call_id) return failure(SdkError::parse_error("empty body", call_id));
    return failure(SdkError::with_err(SdkError::Kind::ResponseFormatError, "empty body"));
  }
  if (depth > kMaxNesting) return refused("body", std::move(call_id));
  ReadValue body = read_value(body_text);
  if (!body.value) return failure(SdkError::parse_error("中台回傳 body 錯誤(" + body.fault + ")", call_id));

  if (call_id) {
    IncomingMessage m = with_body(Kind::Response, std::move(*body.value));
    m.request_id = std::move(*call_id);
    return m;
  }
  if (auto* push = std::get_if<PushHeaders>(&*headers)) {
    if (auto* notify = std::get_if<NotifyHeader>(push)) return classify_notify(*notify, std::move(*body.value));
    return with_body(Kind::System, std::move(*body.value));
  }
  return with_body(Kind::OtherHeader, std::move(*body.value));
}

}  // namespace vorel
