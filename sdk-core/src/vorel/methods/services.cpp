/*
 * Maps each waiting service and each order service to its entry by position. kWaiting holds the 33
 * query services and kOrders the 16 order services, and each entry pairs the operation name with
 * the gateway function code it is sent under. The rows are in the same order, with the same names
 * and codes, as the WaitingService and OrderService constants in services.hpp. Several rows share
 * one function code, so only the name tells them apart.
 */
#include "vorel/methods/services.hpp"

namespace vorel {

namespace {

namespace g = gateway;

// Three entries share kAuthenticate, four share kBatchOrderQuery and three share kOrderQuery, so
// the function code alone cannot name a service.
constexpr std::array<ServiceEntry, 33> kWaiting{{
    {"call_maintenance", g::kMaintenance},
    {"call_hybrid_position", g::kPosition},
    {"call_realized_profit", g::kProfitReport},
    {"call_futopt_batch_order_detail", g::kBatchOrderQuery},
    {"call_apikey_authenticate", g::kAuthenticate},
    {"call_symbol_quote", g::kSymbolQuote},
    {"call_futopt_filled", g::kFilledQuery},
    {"call_equity", g::kEquity},
    {"call_futopt_inventory", g::kFutOptInventory},
    {"call_recover_event", g::kRecoverEvent},
    {"call_bank_remain", g::kBalanceReport},
    {"call_order_history", g::kOrderQuery},
    {"call_batch_order_detail", g::kBatchOrderQuery},
    {"call_order_results", g::kOrderQuery},
    {"call_dma_authenticate", g::kDmaAuthenticate},
    {"call_auth_encrypt", g::kAuthEncrypt},
    {"call_condition_set", g::kConditionSet},
    {"call_unrealized_profit", g::kBalanceReport},
    {"call_futopt_items", g::kFutOptItems},
    {"call_query_settlements", g::kProfitReport},
    {"call_futopt_batch_order_list", g::kBatchOrderQuery},
    {"call_batch_order_list", g::kBatchOrderQuery},
    {"call_estimate_margin", g::kAccountWork},
    {"call_single_position", g::kPosition},
    {"call_apikey_dma_authenticate", g::kApiKeyDmaAuthenticate},
    {"call_authenticate_phase1", g::kAuthenticate},
    {"call_authenticate_phase2", g::kAuthenticate},
    {"call_inventories", g::kAccountWork},
    {"call_condition_get", g::kConditionGet},
    {"call_filled_history", g::kFilledQuery},
    {"call_margin_loan_quota", g::kMarginLoanQuota},
    {"call_symbol_snapshot", g::kSymbolSnapshot},
    {"call_futopt_order_results", g::kOrderQuery},
}};

// The eight single-order sends use kOrder and the eight batch sends use kBatchOrder.
constexpr std::array<ServiceEntry, 16> kOrders{{
    {"send_place_order", g::kOrder},
    {"send_cancel_order", g::kOrder},
    {"send_modify_price", g::kOrder},
    {"send_modify_quantity", g::kOrder},
    {"send_futopt_place_order", g::kOrder},
    {"send_futopt_cancel_order", g::kOrder},
    {"send_futopt_modify_price", g::kOrder},
    {"send_futopt_modify_lot", g::kOrder},
    {"send_batch_place_order", g::kBatchOrder},
    {"send_batch_modify_price", g::kBatchOrder},
    {"send_batch_modify_quantity", g::kBatchOrder},
    {"send_batch_cancel_order", g::kBatchOrder},
    {"send_futopt_batch_place_order", g::kBatchOrder},
    {"send_futopt_batch_modify_price", g::kBatchOrder},
    {"send_futopt_batch_modify_lot", g::kBatchOrder},
    {"send_futopt_batch_cancel_order", g::kBatchOrder},
}};

}  // namespace

// at() throws std::out_of_range when the position is 33 or more, instead of reading past the
// table.
const ServiceEntry& service_entry(WaitingService service) { return kWaiting.at(static_cast<std::size_t>(service)); }

// The same lookup over kOrders; positions of 16 and up throw std::out_of_range.
const ServiceEntry& service_entry(OrderService service) { return kOrders.at(static_cast<std::size_t>(service)); }

}  // namespace vorel
