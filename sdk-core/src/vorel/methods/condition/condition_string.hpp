// Condition strings: the five comma-separated fields of one trigger (kind, symbol, trigger code, value,
// operator code), e.g. "T,2330,MP,1050,1"; the strings of one subscription are joined with ";".
// A symbol or value holding "," or ";" is refused with ParamError naming the field.
#pragma once

#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/methods/condition/condition.hpp"
#include "vorel/methods/condition/condition_order.hpp"

namespace vorel::methods::condition {

// The value field: a price trigger's decimal value in hundredths (ties to even), anything else as written.
std::string trigger_wire_value(const Condition& c);

Result<std::string> condition_wire_string(const Condition& c, const ConditionOrder& o);
Result<std::string> condition_wire_string(const Condition& c, const FutOptConditionOrder& o);

// The strings of `conditions` in order, joined with ";" ("" for none).
Result<std::string> joined_condition_strings(const std::vector<Condition>& conditions, const ConditionOrder& o);
Result<std::string> joined_condition_strings(const std::vector<Condition>& conditions, const FutOptConditionOrder& o);

}  // namespace vorel::methods::condition
