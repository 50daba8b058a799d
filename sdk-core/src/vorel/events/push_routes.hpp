// One route per push kind: the CoreSDK method that sets its callable, the label of its notify log line,
// the text logged when the callback thread is gone, and the decoder that turns the body into the
// message text and the record the user's callable receives. The binding makes the setters from this
// table and converts a decoded record by its type, so a new kind needs its name in the kind list
// (push_kind.hpp), the texts that are classified as it (incoming_message.cpp), its row here, which the
// build demands, and its record type in PushRecord.
#pragma once

#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/error.hpp"
#include "vorel/events/callback_message.hpp"
#include "vorel/models/futopt/filled.hpp"
#include "vorel/models/futopt/order_result.hpp"
#include "vorel/models/stock/filled.hpp"
#include "vorel/models/stock/order_result.hpp"

namespace vorel {

// "[code]text" from "txen"/"tten" and "txec"/"ttec" (JSON strings only); the exchange's price
// stabilisation notice when "ttck" is "9090"; nothing otherwise.
std::optional<std::string> push_message(const nlohmann::json& body);

using PushRecord = std::variant<models::stock::OrderResult, models::stock::FilledData,
                                models::futopt::FutOptOrderResult, models::futopt::FutOptFilledData>;

struct DecodedPush {
  std::optional<std::string> message;
  PushRecord record;
};

// The decoding error of a body that does not decode; the push is dropped then. Never empty: a route row
// without its decoder does not build.
class PushDecoder {
 public:
  using Function = Result<DecodedPush> (*)(const nlohmann::json& body);
  constexpr PushDecoder(Function f) : f_(f) {}
  PushDecoder(std::nullptr_t) = delete;
  Result<DecodedPush> operator()(const nlohmann::json& body) const { return f_(body); }

 private:
  Function f_;
};

struct PushRoute {
  PushKind kind;
  std::string_view name;          // "OnOrder"
  std::string_view setter;        // the CoreSDK method that sets its callable
  std::string_view notify_label;  // what the notify log line holds before the masked body
  std::string_view failure;       // logged when the callback channel no longer takes the push
  PushDecoder decode;             // the body into the message text and the callable's record
};

namespace push_decoders {

template <class Record, Result<Record> (*read)(const nlohmann::json&)>
Result<DecodedPush> decode_as(const nlohmann::json& body) {
  auto record = read(body);
  if (!record.ok()) return std::move(record).error();
  return DecodedPush{push_message(body), std::move(record).value()};
}

inline constexpr PushDecoder kOrderReport =
    decode_as<models::stock::OrderResult, models::stock::order_result_from_value>;
inline constexpr PushDecoder kFill = decode_as<models::stock::FilledData, models::stock::filled_from_value>;
inline constexpr PushDecoder kFutoptOrderReport =
    decode_as<models::futopt::FutOptOrderResult, models::futopt::deserialize_futopt_order_result>;
inline constexpr PushDecoder kFutoptFill =
    decode_as<models::futopt::FutOptFilledData, models::futopt::futopt_filled_from_value>;

}  // namespace push_decoders

// A route's place in the table is its callback slot; the session events take the slot after the last.
inline constexpr PushRoute kPushRoutes[] = {
    {PushKind::OnOrder, "OnOrder", "set_on_order", "[notify] body=", "send order response error",
     push_decoders::kOrderReport},
    {PushKind::OnOrderChanged, "OnOrderChanged", "set_on_order_changed",
     "[notify order_change] body=", "send order response error", push_decoders::kOrderReport},
    {PushKind::OnFilled, "OnFilled", "set_on_filled", "[notify filled] body=", "send filled response error",
     push_decoders::kFill},
    {PushKind::OnFutoptOrder, "OnFutoptOrder", "set_on_futopt_order", "[notify] body=", "send order response error",
     push_decoders::kFutoptOrderReport},
    {PushKind::OnOrderFutoptChanged, "OnOrderFutoptChanged", "set_on_order_futopt_changed",
     "[notify order_change] body=", "send order response error", push_decoders::kFutoptOrderReport},
    {PushKind::OnFutoptFilled, "OnFutoptFilled", "set_on_futopt_filled",
     "[notify filled] body=", "send filled response error", push_decoders::kFutoptFill},
};

inline constexpr std::size_t kPushKindCount = std::size(kPushRoutes);

constexpr std::size_t route_count(PushKind kind) {
  std::size_t n = 0;
  for (const PushRoute& route : kPushRoutes) n += route.kind == kind ? 1 : 0;
  return n;
}

// A kind listed without its route would otherwise build and have its pushes reach the first route's
// callable; a second route for a kind would never be used.
#define VOREL_PUSH_KIND_ROUTED_ONCE(kind) \
  static_assert(route_count(PushKind::kind) == 1, "push kind " #kind " needs exactly one route in kPushRoutes");
VOREL_PUSH_KINDS(VOREL_PUSH_KIND_ROUTED_ONCE)
#undef VOREL_PUSH_KIND_ROUTED_ONCE

// The route of a kind and its place in the table.
const PushRoute& push_route(PushKind kind);
std::size_t push_slot(PushKind kind);

// The Error line of a body that does not decode: the decoding error and the masked body.
std::string undecodable_push_text(const Error& error, const nlohmann::json& body);

}  // namespace vorel
