// The reply of every condition-order and trailing-order query: its rows and its verdict.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/condition/detail.hpp"
#include "vorel/models/condition/response.hpp"

namespace vorel::models::condition {

struct ConditionDetailResult {
  std::optional<std::vector<ConditionDetail>> responses;  // absent or null: none
  Reply reply;
};

// Object form (keys in byte order, unknown ones skipped) or array form [responses, reply].
Result<ConditionDetailResult> read_condition_detail_result(const nlohmann::json& v);

// The rows when the reply code is exactly "0" (none sent: an empty list); otherwise OtherError carrying
// the advisory.
Result<std::vector<ConditionDetail>> unwrap_condition_detail_result(ConditionDetailResult r);

}  // namespace vorel::models::condition
