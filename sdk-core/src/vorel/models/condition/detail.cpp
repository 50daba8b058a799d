/*
 * Reads one condition-order row, or a list of them, through the ConditionDetail description.
 */
#include "vorel/models/condition/detail.hpp"

namespace vorel::models::condition {

Result<ConditionDetail> read_condition_detail(const nlohmann::json& v) { return wire::read_record<ConditionDetail>(v); }

// An element that fails to read ends the whole list with its error, so no partial list is
// returned.
Result<std::vector<ConditionDetail>> read_condition_details(const nlohmann::json& v) {
  std::vector<ConditionDetail> rows;
  if (auto s = read_row_list(v, rows); !s) return std::move(s).error();
  return rows;
}

}  // namespace vorel::models::condition
