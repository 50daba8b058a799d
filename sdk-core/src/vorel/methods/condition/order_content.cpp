/*
 * Turns a stock or futures/options condition order into the OrderContent record the gateway
 * places, and writes that record through a key table. Both build_order_content overloads start
 * from common_content's fixed codes, then set the price, market, side and time-in-force codes, the
 * price mark and the symbol. Identity fields stay empty until fill_content_identity adds the
 * account and login details. A side or time-in-force without a code gives ContractError
 * UnsupportedUndefinedError. A price or quantity problem gives OrderCheckError ParamError naming
 * the field.
 */
#include "vorel/methods/condition/order_content.hpp"

#include <array>

#include "vorel/methods/body_writer.hpp"
#include "vorel/methods/condition/decimal.hpp"
#include "vorel/models/auth/accounts.hpp"
#include "vorel/models/futopt/symbol.hpp"

namespace vorel::methods::condition {
namespace {

using methods::member;
using R = OrderContent;
using K = OrderCheckError::Kind;

// Each entry maps a member to its wire key. Entries marked or_null write an absent value as null
// instead of leaving the key out, and the array size must match the 29 entries.
constexpr std::array<methods::BodyField<R>, 29> kFields{
    member<&R::ID>("ID"),
    member<&R::acno>("acno"),
    member<&R::brokerId>("brokerId"),
    member<&R::buySell>("buySell"),
    member<&R::buySell2>("buySell2"),
    member<&R::convertKind>("convertKind"),
    member<&R::convertValue>("convertValue"),
    member<&R::offsetType>("offsetType"),
    member<&R::diff>("diff"),
    member<&R::gpid>("gpid"),
    member<&R::gpid2>("gpid2"),
    member<&R::leadingCode>("leadingCode"),
    member<&R::marketType>("marketType"),
    member<&R::notify>("notify"),
    member<&R::openOffsetKind>("openOffsetKind"),
    member<&R::orderCond>("orderCond").or_null(),
    member<&R::orderKind>("orderKind").or_null(),
    member<&R::price>("price"),
    member<&R::priceMark>("priceMark"),
    member<&R::amount>("amount").or_null(),
    member<&R::stockNos>("stockNos"),
    member<&R::stockNosLimit>("stockNosLimit").or_null(),
    member<&R::telNo>("telNo").or_null(),
    member<&R::ticketID>("ticketID"),
    member<&R::ticketID2>("ticketID2"),
    member<&R::unit>("unit"),
    member<&R::dayTradeID>("dayTradeID").or_null(),
    member<&R::IPAddress>("IPAddress"),
    member<&R::InputMark>("InputMark"),
};
constexpr methods::BodyTable<R> kTable{"OrderContent", kFields};

Error unsupported() { return ContractError::of(ContractError::Kind::UnsupportedUndefinedError); }

// What both builders share: the fixed codes and the zero amounts.
OrderContent common_content() {
  OrderContent c;
  c.convertKind = "0";
  // A blank offset type is the default here; day-trade exits overwrite it with "0".
  c.offsetType = " ";
  c.notify = "O";
  c.InputMark = "0";
  // dayTradeID is set to an empty string rather than left absent, so it is written as "" and not
  // as null.
  c.dayTradeID = "";
  c.diff = 0;
  c.amount = 0;
  c.stockNosLimit = 0;
  c.telNo = 0;
  return c;
}

Status fill_codes(OrderContent& c, BSAction bs, TimeInForce tif) {
  auto b = buy_sell_code(bs);
  if (!b) return std::move(b).error();
  c.buySell = std::move(b.value());
  auto t = time_in_force_code(tif);
  if (!t) return std::move(t).error();
  c.orderCond = std::move(t.value());
  return {};
}

}  // namespace

nlohmann::json content_json(const OrderContent& c) { return kTable.json(c); }
std::string text_form(const OrderContent& c) { return kTable.text(c); }

Result<std::string> buy_sell_code(BSAction v) {
  switch (v) {
    case BSAction::Buy: return std::string("B");
    case BSAction::Sell: return std::string("S");
    default: return unsupported();
  }
}

Result<std::string> time_in_force_code(TimeInForce v) {
  switch (v) {
    case TimeInForce::ROD: return std::string(" ");
    case TimeInForce::FOK: return std::string("1");
    case TimeInForce::IOC: return std::string("2");
    default: return unsupported();
  }
}

Result<std::int32_t> content_price(bool is_limit, const std::optional<std::string>& price) {
  // Non-limit price types return 0 without reading the price, so a missing or malformed price
  // passes for them.
  if (!is_limit) return 0;
  std::optional<Decimal> d = price ? parse_decimal(*price) : std::nullopt;
  // For example, "10.5" gives 1050. A missing price, "10.505" (which leaves a remainder) and
  // "30000000" (3000000000 hundredths, beyond 32 bits) are all refused as ParamError "price".
  std::optional<std::int32_t> hundredths = d ? hundredths_exact(*d) : std::nullopt;
  if (!hundredths) return Error(OrderCheckError::with_text(K::ParamError, "price"));
  return *hundredths;
}

std::string futopt_content_symbol(const FutOptConditionOrder& o) {
  std::string_view s = o.symbol;
  auto with_tail = [&](std::size_t tail) {
    // If the symbol is no longer than the tail, the whole symbol becomes the tail and the product
    // part passed to the alias is empty.
    std::size_t cut = s.size() > tail ? s.size() - tail : 0;
    return std::string(futopt_product_alias(s.substr(0, cut))) + std::string(s.substr(cut));
  };
  // For an option, everything before the last 7 bytes goes through futopt_product_alias, and the
  // last 7 bytes are appended unchanged.
  if (is_option(o.market_type)) return with_tail(7);
  // Futures use the parsed product and expiry when parsing succeeds; otherwise they fall back to
  // splitting off the last 2 bytes.
  if (auto parsed = models::futopt::parse_future_symbol(s))
    return std::string(futopt_product_alias(parsed->product)) + parsed->expiry;
  return with_tail(2);
}

Result<OrderContent> build_order_content(const ConditionOrder& o) {
  OrderContent c = common_content();
  auto price = content_price(o.price_type == ConditionPriceType::Limit, o.price);
  if (!price) return std::move(price).error();
  c.price = price.value();
  c.leadingCode = std::string(leading_code(o.market_type));
  if (quantity_in_lots(o.market_type)) {
    // For example, a quantity of 2000 becomes stockNos 2, while 1500 is refused because of the
    // remainder.
    if (o.quantity % 1000 != 0) return Error(OrderCheckError::with_text(K::ParamError, "quantity"));
    c.stockNos = o.quantity / 1000;
  } else {
    c.stockNos = o.quantity;
  }
  c.marketType = "T";
  // A side or time-in-force without a code stops the build here, before the order kind and symbol
  // are set.
  if (auto s = fill_codes(c, o.buy_sell, o.time_in_force); !s) return std::move(s).error();
  c.orderKind = std::string(order_kind(o.order_type));
  c.priceMark = std::string(price_mark(o.price_type));
  c.ticketID = o.symbol;
  return c;
}

Result<OrderContent> build_order_content(const FutOptConditionOrder& o) {
  OrderContent c = common_content();
  auto price = content_price(o.price_type == FutOptConditionPriceType::Limit, o.price);
  if (!price) return std::move(price).error();
  c.price = price.value();
  c.marketType = std::string(market_type_code(o.market_type));
  if (auto s = fill_codes(c, o.buy_sell, o.time_in_force); !s) return std::move(s).error();
  c.openOffsetKind = std::string(open_offset_kind(o.order_type));
  c.priceMark = std::string(price_mark(o.price_type));
  // The lot is checked after the price and codes, so a bad price or side is reported before a
  // missing lot.
  if (!o.lot) return SdkError::with_err(SdkError::Kind::OtherError, "need lot value");
  c.stockNos = *o.lot;
  c.ticketID = futopt_content_symbol(o);
  return c;
}

void fill_content_identity(OrderContent& c, const Account& a, const models::PersonalInfo& person) {
  c.ID = person.ptid;
  c.acno = a.account;
  c.unit = a.branch_no;
  auto ip = models::login_ip(person);
  // A login with no address leaves IPAddress as an empty string rather than failing.
  c.IPAddress = ip ? ip.value() : std::string();
}

}  // namespace vorel::methods::condition
