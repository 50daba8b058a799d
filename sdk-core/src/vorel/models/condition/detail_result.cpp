/*
 * Decodes the reply of a condition-order query into its optional rows and its reply, then turns
 * that reply into either the row list or an error. The record spec reads "responses" through
 * read_responses and "reply" with its default reader. unwrap_condition_detail_result takes what
 * read_condition_detail_result produced.
 */
#include "vorel/models/condition/detail_result.hpp"

namespace vorel::models::condition {
namespace {

Status read_responses(const nlohmann::json& v, std::optional<std::vector<ConditionDetail>>& out) {
  // A JSON null leaves the optional empty rather than holding an empty list.
  if (v.is_null()) {
    out.reset();
    return {};
  }
  std::vector<ConditionDetail> rows;
  // A row that fails to read fails the whole list, and `out` keeps its earlier value.
  if (auto s = read_row_list(v, rows); !s) return s;
  out = std::move(rows);
  return {};
}

constexpr auto kSpec = wire::record<ConditionDetailResult>(
    "ConditionDetailResult", wire::field<&ConditionDetailResult::responses, &read_responses>("responses"),
    wire::field<&ConditionDetailResult::reply>("reply"));

}  // namespace

Result<ConditionDetailResult> read_condition_detail_result(const nlohmann::json& v) {
  ConditionDetailResult out;
  if (auto s = wire::read_with(kSpec, v, out); !s) return std::move(s).error();
  return out;
}

Result<std::vector<ConditionDetail>> unwrap_condition_detail_result(ConditionDetailResult r) {
  // The comparison is exact text: "00" or "" is a failure, and the rows are dropped.
  if (r.reply.replyCode != "0") return SdkError::with_err(SdkError::Kind::OtherError, r.reply.advisory);
  // A success without rows is an empty list.
  return std::move(r.responses).value_or(std::vector<ConditionDetail>{});
}

}  // namespace vorel::models::condition
