// One row of a batch list: the order batches an account placed today, for stocks and futures/options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models::stock {

struct BatchResult {
  std::int32_t function_type = 0;
  std::string date;
  std::string branch_no;
  std::string account;
  std::string batch_seq_no;
};

constexpr auto wire_record(wire::Tag<BatchResult>) {
  using R = BatchResult;
  using wire::field;
  return wire::record<R>("BatchResult", field<&R::function_type>("_oxtp"), field<&R::date>("date"),
                         field<&R::branch_no, number_to_text>("comp"), field<&R::account>("sett"),
                         field<&R::batch_seq_no>("txse"));
}

// The batch-list reply: the rows at "/XBFTXORDS/XBFTXORDS"; nothing there is an empty list, a value that
// does not decode a ResponseParseError.
Result<std::vector<BatchResult>> parse_batch_list_response(const nlohmann::json& reply);

// BatchResult { function_type: 120, date: "...", ... } for log lines.
std::string debug_text(const BatchResult& row);
// The multi-line form that the Python class shows.
std::string text_form(const BatchResult& row);

}  // namespace vorel::models::stock
