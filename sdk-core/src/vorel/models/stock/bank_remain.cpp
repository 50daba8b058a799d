/*
 * Walks the nested balance rows, skips rows in other currencies, decodes each TWD row and returns
 * the first one.
 */
#include "vorel/models/stock/bank_remain.hpp"

#include <optional>
#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

Result<BankRemain> parse_bank_remain_response(const nlohmann::json& reply) {
  const nlohmann::json* rows = value_at(reply, "/XBBASLDRS/XBBASLDRS/0/XBBASLDRS/XBBASLDRS");
  if (!rows || !rows->is_array()) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  std::optional<BankRemain> first;
  for (const auto& row : *rows) {
    const nlohmann::json* curr = row.is_object() ? value_at(row, "/curr") : nullptr;
    // A row that is not an object, or whose curr is not text, fails the whole call, even after a
    // TWD row was found.
    if (!curr || !curr->is_string())
      return SdkError::with_err(SdkError::Kind::OtherError, "bank balance row has no currency text");
    if (curr->get_ref<const std::string&>() != "TWD") continue;
    auto balance = wire::read_record<BankRemain>(row);
    // TWD rows after the first are still decoded, so a bad later row fails the call even though
    // the first was kept.
    if (!balance) return SdkError::with_err(SdkError::Kind::OtherError, balance.error().text());
    if (!first) first = std::move(balance.value());
  }
  // All rows being non-TWD, or an empty list, ends here.
  if (!first) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  return std::move(*first);
}

std::string text_form(const BankRemain& b) { return rec::block_text(b); }

}  // namespace vorel::models::stock
