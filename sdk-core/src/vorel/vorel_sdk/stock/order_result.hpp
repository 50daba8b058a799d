// Stock order queries: today's orders (plain and with their change history), the order history and
// the fill history over a date range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/stock/filled.hpp"
#include "vorel/models/stock/order_result.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::stock {

Result<std::vector<models::stock::OrderResult>> get_order_results(SdkCore& core, Account account);
Result<std::vector<models::stock::OrderResult>> get_order_results_detail(SdkCore& core, Account account);
Result<std::vector<models::stock::OrderResult>> order_history(SdkCore& core, Account account, std::string start_date,
                                                              std::optional<std::string> end_date);
Result<std::vector<models::stock::FilledData>> filled_history(SdkCore& core, Account account,
                                                              std::optional<std::string> start_date,
                                                              std::optional<std::string> end_date);

// The rows at "/XBFTXORDS/XBFTXORDS": missing EmptyTargetResponseError, unreadable ResponseParseError.
Result<std::vector<models::stock::OrderResult>> read_order_list(const nlohmann::json& reply);

}  // namespace vorel::stock
