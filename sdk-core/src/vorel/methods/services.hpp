// Every gateway service, named once: its operation name (as log lines and tests know it), its function
// code, interface code and whether its requests are signed. Waiting services are query calls whose
// reply the caller awaits; order services carry signed orders. Each is a named constant
// (WaitingService::Maintenance), so a new service is one line here and one below.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "util/error.hpp"
#include "vorel/method_call.hpp"
#include "vorel/ws_connector.hpp"

namespace vorel {

struct ServiceEntry {
  std::string_view name;  // the operation's name, as log lines and tests know it
  // The gateway function code the request is sent under. It is not unique: HybridPosition and
  // SinglePosition both use kPosition, so logs and tests tell services apart by name.
  GatewayFunction function;
};

// Adds no fields to ServiceEntry. The separate type lets send_query take only waiting services and
// send_order only order services, so passing an order service to send_query does not compile.
struct WaitingService : ServiceEntry {
  // These are declared static const here and defined inline constexpr below, one definition per
  // name. The list is in the same order as kWaiting in services.cpp, so a new name goes at the
  // same position in both.
  static const WaitingService Maintenance, HybridPosition, RealizedProfit, FutoptBatchOrderDetail, ApikeyAuthenticate,
      SymbolQuote, FutoptFilled, Equity, FutoptInventory, RecoverEvent, BankRemain, OrderHistory, BatchOrderDetail,
      OrderResults, DmaAuthenticate, AuthEncrypt, ConditionSet, UnrealizedProfit, FutoptItems, QuerySettlements,
      FutoptBatchOrderList, BatchOrderList, EstimateMargin, SinglePosition, ApikeyDmaAuthenticate, AuthenticatePhase1,
      AuthenticatePhase2, Inventories, ConditionGet, FilledHistory, MarginLoanQuota, SymbolSnapshot, FutoptOrderResults;
};

// The same pattern for the order services: no added fields, and a distinct type for send_order.
struct OrderService : ServiceEntry {
  // Sixteen names, eight single and eight batch, in the same order as kOrders.
  static const OrderService PlaceOrder, CancelOrder, ModifyPrice, ModifyQuantity, FutoptPlaceOrder, FutoptCancelOrder,
      FutoptModifyPrice, FutoptModifyLot, BatchPlaceOrder, BatchModifyPrice, BatchModifyQuantity, BatchCancelOrder,
      FutoptBatchPlaceOrder, FutoptBatchModifyPrice, FutoptBatchModifyLot, FutoptBatchCancelOrder;
};

// Each definition brace-initializes the ServiceEntry base with a name and a function code. Because
// they are inline constexpr, every translation unit that includes the header shares one object per
// constant.
inline constexpr WaitingService WaitingService::Maintenance{{"call_maintenance", gateway::kMaintenance}};
// HybridPosition and SinglePosition, below, both send under kPosition.
inline constexpr WaitingService WaitingService::HybridPosition{{"call_hybrid_position", gateway::kPosition}};
// RealizedProfit shares kProfitReport with QuerySettlements.
inline constexpr WaitingService WaitingService::RealizedProfit{{"call_realized_profit", gateway::kProfitReport}};
inline constexpr WaitingService WaitingService::FutoptBatchOrderDetail{
    {"call_futopt_batch_order_detail", gateway::kBatchOrderQuery}};
// ApikeyAuthenticate, AuthenticatePhase1 and AuthenticatePhase2 all use kAuthenticate; only the
// name separates their log lines.
inline constexpr WaitingService WaitingService::ApikeyAuthenticate{
    {"call_apikey_authenticate", gateway::kAuthenticate}};
inline constexpr WaitingService WaitingService::SymbolQuote{{"call_symbol_quote", gateway::kSymbolQuote}};
inline constexpr WaitingService WaitingService::FutoptFilled{{"call_futopt_filled", gateway::kFilledQuery}};
inline constexpr WaitingService WaitingService::Equity{{"call_equity", gateway::kEquity}};
inline constexpr WaitingService WaitingService::FutoptInventory{{"call_futopt_inventory", gateway::kFutOptInventory}};
inline constexpr WaitingService WaitingService::RecoverEvent{{"call_recover_event", gateway::kRecoverEvent}};
// BankRemain and UnrealizedProfit both use kBalanceReport.
inline constexpr WaitingService WaitingService::BankRemain{{"call_bank_remain", gateway::kBalanceReport}};
// OrderHistory, OrderResults and FutoptOrderResults share kOrderQuery.
inline constexpr WaitingService WaitingService::OrderHistory{{"call_order_history", gateway::kOrderQuery}};
inline constexpr WaitingService WaitingService::BatchOrderDetail{
    {"call_batch_order_detail", gateway::kBatchOrderQuery}};
inline constexpr WaitingService WaitingService::OrderResults{{"call_order_results", gateway::kOrderQuery}};
// DmaAuthenticate and ApikeyDmaAuthenticate have separate codes, unlike the three kAuthenticate
// services.
inline constexpr WaitingService WaitingService::DmaAuthenticate{{"call_dma_authenticate", gateway::kDmaAuthenticate}};
inline constexpr WaitingService WaitingService::AuthEncrypt{{"call_auth_encrypt", gateway::kAuthEncrypt}};
inline constexpr WaitingService WaitingService::ConditionSet{{"call_condition_set", gateway::kConditionSet}};
inline constexpr WaitingService WaitingService::UnrealizedProfit{{"call_unrealized_profit", gateway::kBalanceReport}};
inline constexpr WaitingService WaitingService::FutoptItems{{"call_futopt_items", gateway::kFutOptItems}};
inline constexpr WaitingService WaitingService::QuerySettlements{{"call_query_settlements", gateway::kProfitReport}};
inline constexpr WaitingService WaitingService::FutoptBatchOrderList{
    {"call_futopt_batch_order_list", gateway::kBatchOrderQuery}};
inline constexpr WaitingService WaitingService::BatchOrderList{{"call_batch_order_list", gateway::kBatchOrderQuery}};
// EstimateMargin and Inventories share kAccountWork.
inline constexpr WaitingService WaitingService::EstimateMargin{{"call_estimate_margin", gateway::kAccountWork}};
inline constexpr WaitingService WaitingService::SinglePosition{{"call_single_position", gateway::kPosition}};
inline constexpr WaitingService WaitingService::ApikeyDmaAuthenticate{
    {"call_apikey_dma_authenticate", gateway::kApiKeyDmaAuthenticate}};
inline constexpr WaitingService WaitingService::AuthenticatePhase1{
    {"call_authenticate_phase1", gateway::kAuthenticate}};
inline constexpr WaitingService WaitingService::AuthenticatePhase2{
    {"call_authenticate_phase2", gateway::kAuthenticate}};
inline constexpr WaitingService WaitingService::Inventories{{"call_inventories", gateway::kAccountWork}};
inline constexpr WaitingService WaitingService::ConditionGet{{"call_condition_get", gateway::kConditionGet}};
inline constexpr WaitingService WaitingService::FilledHistory{{"call_filled_history", gateway::kFilledQuery}};
inline constexpr WaitingService WaitingService::MarginLoanQuota{{"call_margin_loan_quota", gateway::kMarginLoanQuota}};
inline constexpr WaitingService WaitingService::SymbolSnapshot{{"call_symbol_snapshot", gateway::kSymbolSnapshot}};
inline constexpr WaitingService WaitingService::FutoptOrderResults{{"call_futopt_order_results", gateway::kOrderQuery}};

// All eight single orders, stock and futures or options alike, go under kOrder, so the function
// code alone does not tell a place from a cancel or a modify.
inline constexpr OrderService OrderService::PlaceOrder{{"send_place_order", gateway::kOrder}};
inline constexpr OrderService OrderService::CancelOrder{{"send_cancel_order", gateway::kOrder}};
inline constexpr OrderService OrderService::ModifyPrice{{"send_modify_price", gateway::kOrder}};
inline constexpr OrderService OrderService::ModifyQuantity{{"send_modify_quantity", gateway::kOrder}};
inline constexpr OrderService OrderService::FutoptPlaceOrder{{"send_futopt_place_order", gateway::kOrder}};
inline constexpr OrderService OrderService::FutoptCancelOrder{{"send_futopt_cancel_order", gateway::kOrder}};
inline constexpr OrderService OrderService::FutoptModifyPrice{{"send_futopt_modify_price", gateway::kOrder}};
inline constexpr OrderService OrderService::FutoptModifyLot{{"send_futopt_modify_lot", gateway::kOrder}};
// The eight batch operations share kBatchOrder in the same way.
inline constexpr OrderService OrderService::BatchPlaceOrder{{"send_batch_place_order", gateway::kBatchOrder}};
inline constexpr OrderService OrderService::BatchModifyPrice{{"send_batch_modify_price", gateway::kBatchOrder}};
inline constexpr OrderService OrderService::BatchModifyQuantity{{"send_batch_modify_quantity", gateway::kBatchOrder}};
inline constexpr OrderService OrderService::BatchCancelOrder{{"send_batch_cancel_order", gateway::kBatchOrder}};
inline constexpr OrderService OrderService::FutoptBatchPlaceOrder{
    {"send_futopt_batch_place_order", gateway::kBatchOrder}};
inline constexpr OrderService OrderService::FutoptBatchModifyPrice{
    {"send_futopt_batch_modify_price", gateway::kBatchOrder}};
inline constexpr OrderService OrderService::FutoptBatchModifyLot{
    {"send_futopt_batch_modify_lot", gateway::kBatchOrder}};
inline constexpr OrderService OrderService::FutoptBatchCancelOrder{
    {"send_futopt_batch_cancel_order", gateway::kBatchOrder}};

// A waiting call: registered and sent; the caller awaits the reply with WsConnector::await_reply once it
// has let go of its locks.
template <class Body>
Result<SentCall> send_query(WsConnector& connector, const WaitingService& service, const Body& body) {
  // Only the function code reaches the connector; the service's name is not passed to send_call.
  return connector.send_call(body, service.function);
}

// An order call: the signed request is registered and sent; wait on the pending reply with
// wait_order_reply after releasing the locks.
template <class Body>
Result<PendingReply> send_order(WsConnector& connector, const OrderService& service, const Command<Body>& command) {
  // Unlike send_query, the body comes wrapped in a Command and goes through send_method_call,
  // which yields a PendingReply rather than a SentCall.
  return connector.send_method_call(command, service.function);
}

}  // namespace vorel
