// The one kind of text sent to the gateway: a header object naming the function and carrying the
// request identifier, immediately followed by the body object.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vorel {

// One outgoing call.
template <class Body>
struct MethodCall {
  std::string request_id;  // decimal digits
  Body body;
  std::string oprn;  // function code
  std::string intf;  // interface code; empty when the service has none
  bool need_sign = false;
};

// A gateway function: its codes and whether its requests are signed.
struct GatewayFunction {
  std::string_view oprn;
  std::string_view intf;
  bool need_sign;
};

namespace gateway {
inline constexpr GatewayFunction kAuthenticate{"AthMFAAUTHN", "", false};  // both login steps, API-key login
inline constexpr GatewayFunction kDmaAuthenticate{"AthPWDAUTHN", "", false};
inline constexpr GatewayFunction kApiKeyDmaAuthenticate{"AthAPIAUTHN", "", false};
inline constexpr GatewayFunction kAuthEncrypt{"Ath3rdAUTHN", "", false};  // market-data token exchange
inline constexpr GatewayFunction kRecoverEvent{"XCPRecover", "", false};
inline constexpr GatewayFunction kMaintenance{"MTMXPXFIAST", "XCPRAL", false};
inline constexpr GatewayFunction kSymbolSnapshot{"JetXPJDXJOB", "XCPRAL", false};
inline constexpr GatewayFunction kSymbolQuote{"GetNFSLists", "TASBSComMgmt", false};
inline constexpr GatewayFunction kEquity{"GetCAFMAFun", "TAOBBInvMgmt", false};
inline constexpr GatewayFunction kFutOptInventory{"GetOBBInvoi", "TAOBBInvMgmt", false};
inline constexpr GatewayFunction kPosition{"GetOBBPosit", "TAOBBInvMgmt", false};  // hybrid and single
inline constexpr GatewayFunction kFutOptItems{"GetNFOMacomExt", "TAOBOConMgmt", false};
inline constexpr GatewayFunction kBalanceReport{"RepXBBASLDR", "ICPXBB", false};  // bank remain, unrealized
inline constexpr GatewayFunction kProfitReport{"RepXBBOPLDR", "ICPXBB", false};   // realized, settlements
inline constexpr GatewayFunction kMarginLoanQuota{"RepXBIFSINS", "ICPXBI", false};
inline constexpr GatewayFunction kAccountWork{"WktXBFTXAcc", "ICPXBF", false};  // inventory, estimated margin
inline constexpr GatewayFunction kOrderQuery{"GetXBFTXOrd", "ICPXBF", false};
inline constexpr GatewayFunction kFilledQuery{"GetXBFTXFIL", "ICPXBF", false};
inline constexpr GatewayFunction kBatchOrderQuery{"BatXBFTXOrd", "ICPXBF", false};  // batch lists and details
inline constexpr GatewayFunction kBatchOrder{"BatXBFTXOrd", "ICPXBF", true};
inline constexpr GatewayFunction kOrder{"SetXBFTXOrd", "ICPXBF", true};
inline constexpr GatewayFunction kConditionGet{"GetXBFTXOrd", "LTWMORVAT", false};
inline constexpr GatewayFunction kConditionSet{"AtxXBFTXORD", "LTWMORVAT", true};
}  // namespace gateway

// The identifier in decimal, as "_requestID" carries it.
std::string request_id_text(std::uint32_t id);

// {"_intf":...,"_oprn":...,"_requestID":"..."}; "_intf" only when the interface code is not empty.
std::string build_request_header(std::string_view request_id, std::string_view oprn, std::string_view intf);

template <class Body>
std::string build_request_header(const MethodCall<Body>& call) {
  return build_request_header(call.request_id, call.oprn, call.intf);
}

// The header text immediately followed by the body's compact text: nothing between or after.
std::string method_call_text(std::string_view header, const nlohmann::json& body);

}  // namespace vorel
