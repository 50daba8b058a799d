/*
 * Builds the message text and the decoded record for stock pushes. The record comes from the model
 * decoders, and the message from a few string members of the same body.
 */
#include "vorel/vorel_sdk/stock/push_parsers.hpp"

namespace vorel {

namespace {

// Returns a pointer into body only when body is an object and the key holds a string, so a numeric
// member counts as absent. The pointer lives as long as body.
const std::string* string_member(const nlohmann::json& body, const char* key) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

constexpr const char* kPriceStabilisation = "交易所穩定價格機制啟動，剩餘口數已取消";

}  // namespace

std::optional<std::string> push_message(const nlohmann::json& body) {
  std::optional<std::string> message;
  // "txen" wins over "tten", and "txec" over "ttec" in the same way.
  const std::string* code = string_member(body, "txen");
  if (!code) code = string_member(body, "tten");
  if (code) {
    const std::string* text = string_member(body, "txec");
    if (!text) text = string_member(body, "ttec");
    // A code without any text gives "[code]" alone.
    message = "[" + *code + "]" + (text ? *text : std::string());
  }
  const std::string* check = string_member(body, "ttck");
  // The 9090 notice replaces any code message already built.
  if (check && *check == "9090") message = kPriceStabilisation;
  return message;
}

Result<ParsedPush<models::stock::OrderResult>> parse_order_push(const nlohmann::json& body) {
  auto record = models::stock::order_result_from_value(body);
  // When the record fails to decode, its error is returned and no message is built.
  if (!record.ok()) return std::move(record).error();
  return ParsedPush<models::stock::OrderResult>{push_message(body), std::move(record).value()};
}

Result<ParsedPush<models::stock::FilledData>> parse_filled_push(const nlohmann::json& body) {
  auto record = models::stock::filled_from_value(body);
  if (!record.ok()) return std::move(record).error();
  return ParsedPush<models::stock::FilledData>{push_message(body), std::move(record).value()};
}

}  // namespace vorel
