// Every gateway service as one operation of the connector: its function code, interface code and
// whether its requests are signed. Waiting services return the checked reply; order services hand the
// pending reply back so that the caller can let go of its locks before it waits.
#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/method_call.hpp"
#include "vorel/ws_connector.hpp"

namespace vorel {

enum class WaitingService {
  Maintenance,
  HybridPosition,
  RealizedProfit,
  FutoptBatchOrderDetail,
  ApikeyAuthenticate,
  SymbolQuote,
  FutoptFilled,
  Equity,
  FutoptInventory,
  RecoverEvent,
  BankRemain,
  OrderHistory,
  BatchOrderDetail,
  OrderResults,
  DmaAuthenticate,
  AuthEncrypt,
  ConditionSet,
  UnrealizedProfit,
  FutoptItems,
  QuerySettlements,
  FutoptBatchOrderList,
  BatchOrderList,
  EstimateMargin,
  SinglePosition,
  ApikeyDmaAuthenticate,
  AuthenticatePhase1,
  AuthenticatePhase2,
  Inventories,
  ConditionGet,
  FilledHistory,
  MarginLoanQuota,
  SymbolSnapshot,
  FutoptOrderResults,
};

enum class OrderService {
  PlaceOrder,
  CancelOrder,
  ModifyPrice,
  ModifyQuantity,
  FutoptPlaceOrder,
  FutoptCancelOrder,
  FutoptModifyPrice,
  FutoptModifyLot,
  BatchPlaceOrder,
  BatchModifyPrice,
  BatchModifyQuantity,
  BatchCancelOrder,
  FutoptBatchPlaceOrder,
  FutoptBatchModifyPrice,
  FutoptBatchModifyLot,
  FutoptBatchCancelOrder,
};

struct ServiceEntry {
  std::string_view name;  // the operation's name, as log lines and tests know it
  GatewayFunction function;
};

const ServiceEntry& service_entry(WaitingService service);
const ServiceEntry& service_entry(OrderService service);

// A waiting call (the caller holds the connector): the whole reply once its status check passed.
template <class Body>
Result<nlohmann::json> call_service(WsConnector& connector, WaitingService service, const Body& body) {
  return connector.call_method(body, service_entry(service).function);
}

// An order call (the caller holds the connector only until this returns): the signed request is on
// the wire; wait on the pending reply with wait_order_reply after releasing the locks.
template <class Body>
Result<PendingReply> send_order(WsConnector& connector, OrderService service, const Command<Body>& command) {
  return connector.send_method_call(command, service_entry(service).function);
}

}  // namespace vorel
