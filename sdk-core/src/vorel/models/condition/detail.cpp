#include "vorel/models/condition/detail.hpp"

namespace vorel::models::condition {

Result<ConditionDetail> read_condition_detail(const nlohmann::json& v) {
  return wire::read_record<ConditionDetail>(v);
}

Result<std::vector<ConditionDetail>> read_condition_details(const nlohmann::json& v) {
  return wire::read_value<std::vector<ConditionDetail>>(v);
}

}  // namespace vorel::models::condition
