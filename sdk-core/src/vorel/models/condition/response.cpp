/*
 * Decodes the replies of the condition-order service: a placement, a cancel and a bare reply. A
 * placement in object form is scanned by hand, so its result can arrive under any of four keys
 * while "reply" stays required. Any other form goes through the positional record.
 * unwrap_condition_result then passes on the identifier only when the reply code is "0".
 */
#include "vorel/models/condition/response.hpp"

#include <array>
#include <string_view>

namespace vorel::models::condition {
namespace {

// The one name used in error texts, whichever alias was actually sent.
constexpr std::string_view kResultKey = "SmartOrderResponse";
constexpr std::array<std::string_view, 4> kResultKeys{"SmartOrderResponse", "SmartOrder2Response",
                                                      "SmartOrderAPIResponse", "SmartOrderDTResponse"};

// The array form and the expectation texts; the object form is read by hand for the aliases.
constexpr auto kPositional = wire::record<ConditionResult>(
    "ConditionResult", wire::field<&ConditionResult::SmartOrderResponse>("SmartOrderResponse"),
    wire::field<&ConditionResult::reply>("reply"));

bool is_result_key(std::string_view key) {
  for (auto k : kResultKeys)
    if (k == key) return true;
  return false;
}

Status read_object(const nlohmann::json& v, ConditionResult& out) {
  bool have_result = false;
  bool have_reply = false;
  // Keys other than the four aliases and "reply" are skipped.
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    if (is_result_key(key)) {
      // Any second alias counts as a duplicate, even a different one: "SmartOrderResponse"
      // together with "SmartOrderDTResponse" fails here under the canonical name.
      if (have_result) return Error::json("duplicate field `" + std::string(kResultKey) + "`");
      have_result = true;
      if (auto s = wire::Read<ConditionOrderResult>::read(it.value(), out.SmartOrderResponse); !s) return s;
    } else if (key == "reply") {
      have_reply = true;
      if (auto s = wire::Read<Reply>::read(it.value(), out.reply); !s) return s;
    }
  }
  // The result is checked before the reply, so when both are absent the error names kResultKey.
  if (!have_result) return wire::missing_field(kResultKey);
  if (!have_reply) return wire::missing_field("reply");
  return {};
}

}  // namespace

Result<ConditionResult> read_condition_result(const nlohmann::json& v) {
  ConditionResult out;
  // Arrays, and any other value that is not an object, are left to kPositional and its error
  // texts.
  auto s = v.is_object() ? read_object(v, out) : wire::read_with(kPositional, v, out);
  if (!s) return std::move(s).error();
  return out;
}

Result<CancelResult> read_cancel_result(const nlohmann::json& v) { return wire::read_record<CancelResult>(v); }
Result<Reply> read_reply(const nlohmann::json& v) { return wire::read_record<Reply>(v); }

Result<ConditionOrderResult> unwrap_condition_result(const ConditionResult& r) {
  if (r.reply.replyCode == "0") return r.SmartOrderResponse;
  return SdkError::with_err(SdkError::Kind::OtherError, r.reply.advisory);
}

}  // namespace vorel::models::condition
