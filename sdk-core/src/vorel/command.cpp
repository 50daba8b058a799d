/*
 * Builds the two fixed request headers and gives a header either its JSON keys, which
 * serialize_command writes before the body, or its log text.
 */
#include "vorel/command.hpp"

namespace vorel {

StockCommon stock_domain_common() { return StockCommon{std::nullopt, std::nullopt, "1", "0", std::nullopt}; }

StockCommon futopt_domain_common() { return StockCommon{std::nullopt, std::nullopt, "2", "0", std::nullopt}; }

void serialize_stock_common(const StockCommon& common, nlohmann::json& object) {
  // Oxtp goes out as its code text. Absent optionals write no key, while domn and sbdm are always
  // written, even when empty.
  if (common.oxtp) object["_oxtp"] = std::string(oxtp_code(*common.oxtp));
  if (common.clerk) object["clerk"] = *common.clerk;
  object["domn"] = common.domain;
  object["sbdm"] = common.sub_domain;
  if (common.async_flag) object["_asyn"] = *common.async_flag;
}

std::string text_form(const StockCommon& common) {
  return "StockCommon { oxtp: " + text::optional(common.oxtp, [](Oxtp o) { return std::string(oxtp_name(o)); }) +
         ", clerk: " + text::optional_text(common.clerk) + ", domain: " + text::quoted(common.domain) +
         ", sub_domain: " + text::quoted(common.sub_domain) +
         ", async_flag: " + text::optional(common.async_flag, [](std::int32_t v) { return std::to_string(v); }) + " }";
}

}  // namespace vorel
