// The order part of a subscription record ("si1", "si2"): the order the gateway places once the
// conditions fire, under the gateway's short keys. Written with its keys in byte order; optional keys
// are left out or written as null as the table says.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/methods/condition/condition_order.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/auth/login_reply.hpp"

namespace vorel::methods::condition {

struct OrderContent {
  std::string ID;
  std::string acno;
  std::optional<std::string> brokerId;
  std::string buySell;
  std::optional<std::string> buySell2;
  std::string convertKind;
  std::int32_t convertValue = 0;
  std::optional<std::string> offsetType;
  std::optional<std::int32_t> diff;
  std::optional<std::string> gpid;
  std::optional<std::string> gpid2;
  std::optional<std::string> leadingCode;
  std::string marketType;
  std::string notify;
  std::optional<std::string> openOffsetKind;
  std::optional<std::string> orderCond;
  std::optional<std::string> orderKind;
  std::int32_t price = 0;  // hundredths
  std::string priceMark;
  std::optional<std::int32_t> amount;
  std::int64_t stockNos = 0;
  std::optional<std::int32_t> stockNosLimit;
  std::optional<std::int32_t> telNo;
  std::string ticketID;
  std::optional<std::string> ticketID2;
  std::string unit;
  std::optional<std::string> dayTradeID;
  std::string IPAddress;
  std::string InputMark;

  bool operator==(const OrderContent&) const = default;
};

nlohmann::json content_json(const OrderContent& c);
std::string text_form(const OrderContent& c);

// "B" / "S"; UnSupported and UnDefined are ContractError UnsupportedUndefinedError.
Result<std::string> buy_sell_code(BSAction v);
// " " (ROD), "1" (FOK), "2" (IOC); UnSupported and UnDefined as above.
Result<std::string> time_in_force_code(TimeInForce v);

// A Limit price in hundredths; a price that is not whole hundredths or does not fit 32 bits is refused
// (ParamError "price") rather than cut. Other price types send 0.
Result<std::int32_t> content_price(bool is_limit, const std::optional<std::string>& price);

// The symbol of a futures/options content, split by the order's market type (options before their last
// 7 bytes, futures parsed or before their last 2).
std::string futopt_content_symbol(const FutOptConditionOrder& o);

// The content of an order that passed its field checks. A stock lot quantity is sent in lots of 1000
// (a remainder is refused, ParamError "quantity"); a futures/options order without a lot fails with
// "need lot value".
Result<OrderContent> build_order_content(const ConditionOrder& o);
Result<OrderContent> build_order_content(const FutOptConditionOrder& o);

// Sets the user, account, branch and client address ("" when the login gave none).
void fill_content_identity(OrderContent& c, const Account& a, const models::PersonalInfo& person);

}  // namespace vorel::methods::condition
