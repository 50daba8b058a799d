// The rows of every condition-order and trailing-order query: one condition order as the gateway
// reports it, all texts kept exactly as sent, with its detail and take-profit/stop-loss rows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::models::condition {

// A list of rows, reserving room for at most 1 MiB of them up front (a longer array grows as it is read).
template <class T>
Status read_row_list(const nlohmann::json& v, std::vector<T>& out) {
  // A non-array value is rejected before any element is read.
  if (!v.is_array()) return wire::invalid_type(v, "a sequence");
  std::vector<T> rows;
  // Caps the reservation at 1 MiB worth of T, so a large array size cannot force a large
  // allocation up front. For example, with sizeof(T) 512 the cap is 2048 rows, and a 5000-element
  // array reserves 2048 rows and grows past that.
  rows.reserve(std::min<std::size_t>(v.size(), (std::size_t{1} << 20) / sizeof(T)));
  for (const auto& element : v) {
    // Read<T> fills a fresh value-initialized row for each element.
    T row{};
    // The first failing element stops the read, and its status is returned unchanged.
    if (auto s = wire::Read<T>::read(element, row); !s) return s;
    rows.push_back(std::move(row));
  }
  // out is replaced only after every element has been read, so on failure the caller's vector
  // stays untouched.
  out = std::move(rows);
  return {};
}

// One detail row or one take-profit/stop-loss row; its description maps each member to the gateway
// key shown beside it.
struct ParentChildRecord {
  std::optional<std::string> guid;
  std::string account;
  std::string condition_content;
  std::string action;
  std::string condition_buy_sell;
  std::string condition_symbol;
  std::string condition_price;
  std::string condition_volume;
  std::string condition_filled_volume;
  std::string start_date;
  std::string status;
  std::string error_message;

  bool operator==(const ParentChildRecord&) const = default;
};

// guid is the only optional member; every other member is a text kept exactly as sent.
constexpr auto description(wire::Tag<ParentChildRecord>) {
  using R = ParentChildRecord;
  using rec::member;
  return rec::describe<R>("ParentChildRecord", member<&R::guid>("guid", "guid"), member<&R::account>("account", "acno"),
                          member<&R::condition_content>("condition_content", "contentConvert"),
                          member<&R::action>("action", "notifyConvert"),
                          member<&R::condition_buy_sell>("condition_buy_sell", "buySellConvert"),
                          member<&R::condition_symbol>("condition_symbol", "productConvert"),
                          member<&R::condition_price>("condition_price", "priceConvert"),
                          member<&R::condition_volume>("condition_volume", "stockNosConvert"),
                          member<&R::condition_filled_volume>("condition_filled_volume", "matchNosConvert"),
                          member<&R::start_date>("start_date", "stDate"),
                          member<&R::status>("status", "statusCodeConvert"),
                          member<&R::error_message>("error_message", "statusErrorConvert"));
}

// The top-level condition-order row. condition_type, parent_guid and error_message are its
// optional members, and both row lists hold ParentChildRecord entries.
struct ConditionDetail {
  std::string guid;
  std::string batch_no;
  std::string order_level;
  std::string last_time;
  std::optional<std::string> condition_type;
  std::optional<std::string> parent_guid;
  std::string symbol;
  std::string order_amount;
  std::string child_batch_no;
  std::string account;
  std::string condition_content;
  std::string action;
  std::string condition_buy_sell;
  std::string condition_symbol;
  std::string condition_price;
  std::string condition_volume;
  std::string condition_filled_volume;
  std::string create_time;
  std::string start_date;
  std::string status;
  std::optional<std::string> error_message;
  std::string detail_records_count;  // as sent, never compared with the list
  std::vector<ParentChildRecord> detail_records;
  // Like detail_records_count, TPSLCount is the gateway's text and is never checked against
  // TPSLRecord.
  std::string TPSLCount;
  std::vector<ParentChildRecord> TPSLRecord;

  bool operator==(const ConditionDetail&) const = default;
};

// Both row lists are read with read_row_list, so each nested list gets the same array check,
// reservation cap and first-error stop as a top-level list.
constexpr auto description(wire::Tag<ConditionDetail>) {
  using R = ConditionDetail;
  using rec::member;
  return rec::describe<R>(
      "ConditionDetail", member<&R::guid>("guid", "guid"), member<&R::batch_no>("batch_no", "batchNo"),
      member<&R::order_level>("order_level", "sOrderLevel"), member<&R::last_time>("last_time", "statusTime"),
      member<&R::condition_type>("condition_type", "orderkindNoName"),
      member<&R::parent_guid>("parent_guid", "parentGUID"), member<&R::symbol>("symbol", "ticketID"),
      member<&R::order_amount>("order_amount", "amount"), member<&R::child_batch_no>("child_batch_no", "childBatchNo"),
      member<&R::account>("account", "acno"), member<&R::condition_content>("condition_content", "contentConvert"),
      member<&R::action>("action", "notifyConvert"),
      member<&R::condition_buy_sell>("condition_buy_sell", "buySellConvert"),
      member<&R::condition_symbol>("condition_symbol", "productConvert"),
      member<&R::condition_price>("condition_price", "priceConvert"),
      member<&R::condition_volume>("condition_volume", "stockNosConvert"),
      member<&R::condition_filled_volume>("condition_filled_volume", "matchNosConvert"),
      member<&R::create_time>("create_time", "subscribeTime"), member<&R::start_date>("start_date", "stDate"),
      member<&R::status>("status", "statusCodeConvert"),
      member<&R::error_message>("error_message", "statusErrorConvert"),
      member<&R::detail_records_count>("detail_records_count", "detailRecordsCount"),
      member<&R::detail_records, read_row_list<ParentChildRecord>>("detail_records", "detailRecords"),
      member<&R::TPSLCount>("TPSLCount", "parentChildRecordsCount"),
      member<&R::TPSLRecord, read_row_list<ParentChildRecord>>("TPSLRecord", "parentChildRecords"));
}

// One row (object or array form) and a list of rows; the error is the decoding text of the first fault.
Result<ConditionDetail> read_condition_detail(const nlohmann::json& v);
// Each element is read through the same description as read_condition_detail.
Result<std::vector<ConditionDetail>> read_condition_details(const nlohmann::json& v);

}  // namespace vorel::models::condition
