// One row of a batch list: the order batches an account placed today, for stocks and futures/options.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"

namespace vorel::models::stock {

struct BatchResult {
  std::int32_t function_type = 0;
  std::string date;
  std::string branch_no;
  std::string account;
  std::string batch_seq_no;
};

constexpr auto description(wire::Tag<BatchResult>) {
  using R = BatchResult;
  using rec::member;
  return rec::describe<R>("BatchResult", member<&R::function_type>("function_type", "_oxtp"),
                          member<&R::date>("date", "date"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
                          member<&R::account>("account", "sett"), member<&R::batch_seq_no>("batch_seq_no", "txse"));
}

// The batch-list reply: the rows at "/XBFTXORDS/XBFTXORDS"; nothing there is an empty list, a value that
// does not decode a ResponseParseError.
inline constexpr rec::Reply kBatchListReply{
    .pointer = "/XBFTXORDS/XBFTXORDS", .missing = rec::Missing::EmptyList, .non_list_is_missing = false};
Result<std::vector<BatchResult>> parse_batch_list_response(const nlohmann::json& reply);

// BatchResult { function_type: 120, date: "...", ... } for log lines.
std::string debug_text(const BatchResult& row);
// The multi-line form that the Python class shows.
std::string text_form(const BatchResult& row);

}  // namespace vorel::models::stock
