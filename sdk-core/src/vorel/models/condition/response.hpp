// Replies of the condition-order service: the reply status, a placement's identifier and the cancel's
// status. Read from the reply's "RESPONSE" value, in object or array form.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::models::condition {

struct Reply {
  std::string replyCode;  // "0": success
  std::string advisory;
};

struct ConditionOrderResult {
  std::optional<std::string> GUID;

  bool operator==(const ConditionOrderResult&) const = default;
};

struct ConditionResult {
  ConditionOrderResult SmartOrderResponse;
  Reply reply;
};

struct CancelResult {
  Reply reply;
};

constexpr auto wire_record(wire::Tag<Reply>) {
  using wire::field;
  return wire::record<Reply>("Reply", field<&Reply::replyCode>("replyCode"), field<&Reply::advisory>("advisory"));
}

constexpr auto description(wire::Tag<ConditionOrderResult>) {
  using R = ConditionOrderResult;
  return rec::describe<R>("ConditionOrderResult", rec::member<&R::GUID>("guid", "GUID"));
}

constexpr auto wire_record(wire::Tag<CancelResult>) {
  return wire::record<CancelResult>("CancelResult", wire::field<&CancelResult::reply>("reply"));
}

// The placement result is also accepted under "SmartOrder2Response", "SmartOrderAPIResponse" and
// "SmartOrderDTResponse"; two of these in one object are a duplicate field.
Result<ConditionResult> read_condition_result(const nlohmann::json& v);
Result<CancelResult> read_cancel_result(const nlohmann::json& v);
Result<Reply> read_reply(const nlohmann::json& v);

// The placement's identifier when the reply code is exactly "0"; otherwise OtherError carrying the
// service's advisory unchanged.
Result<ConditionOrderResult> unwrap_condition_result(const ConditionResult& r);

}  // namespace vorel::models::condition
