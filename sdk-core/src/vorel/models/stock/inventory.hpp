// Stock inventories: one row per symbol and order type, board-lot figures and odd-lot figures lying flat
// in the same JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

// The odd-lot figures; also a public record.
struct InventoryOdd {
  std::int32_t lastday_qty = 0;
  std::int32_t buy_qty = 0;
  std::int32_t buy_filled_qty = 0;
  std::int32_t buy_value = 0;
  std::int32_t today_qty = 0;
  std::int32_t tradable_qty = 0;
  std::int32_t sell_qty = 0;
  std::int32_t sell_filled_qty = 0;
  std::int32_t sell_value = 0;
};

// One inventory row as sent: five named keys, nine board-lot cells, nine odd-lot cells.
struct InventoryInner {
  std::string date, ptid, comp, symb;
  OrderType fsno = OrderType::Stock;
  std::int32_t fsda = 0, fsdo = 0, fsdr = 0, fsdm = 0, fsdz = 0, fsca = 0, fsco = 0, fscr = 0, fscm = 0;
  std::int32_t fsde = 0, fsdb = 0, fsdv = 0, fsdn = 0, fsdw = 0, fsce = 0, fscb = 0, fscv = 0, fscn = 0;
};

constexpr auto wire_record(wire::Tag<InventoryInner>) {
  using R = InventoryInner;
  using wire::field;
  return wire::record<R>(
      "InventoryInner", field<&R::date>("date"), field<&R::ptid>("ptid"), field<&R::comp, number_to_text>("comp"),
      field<&R::symb>("symb"), field<&R::fsno, parse_order_type>("fsno"),
      // Board lots.
      field<&R::fsda>("fsda"), field<&R::fsdo>("fsdo"), field<&R::fsdr>("fsdr"), field<&R::fsdm>("fsdm"),
      field<&R::fsdz>("fsdz"), field<&R::fsca>("fsca"), field<&R::fsco>("fsco"), field<&R::fscr>("fscr"),
      field<&R::fscm>("fscm"),
      // Odd lots.
      field<&R::fsde>("fsde"), field<&R::fsdb>("fsdb"), field<&R::fsdv>("fsdv"), field<&R::fsdn>("fsdn"),
      field<&R::fsdw>("fsdw"), field<&R::fsce>("fsce"), field<&R::fscb>("fscb"), field<&R::fscv>("fscv"),
      field<&R::fscn>("fscn"));
}

struct InventoryResponse {
  std::optional<nlohmann::json> xbftxacc;
};

constexpr auto wire_record(wire::Tag<InventoryResponse>) {
  using R = InventoryResponse;
  return wire::record<R>("InventoryResponse", wire::field<&R::xbftxacc>("XBFTXACC"));
}

struct Inventory {
  std::string date;
  std::string account;
  std::string branch_no;
  std::string stock_no;
  OrderType order_type = OrderType::Stock;
  std::int32_t lastday_qty = 0;
  std::int32_t buy_qty = 0;
  std::int32_t buy_filled_qty = 0;
  std::int32_t buy_value = 0;
  std::int32_t today_qty = 0;
  std::int32_t tradable_qty = 0;
  std::int32_t sell_qty = 0;
  std::int32_t sell_filled_qty = 0;
  std::int32_t sell_value = 0;
  InventoryOdd odd;  // all zero unless the order type is Stock
};

// One row (a JSON object only); a failure is ResponseParseError with the decoding text.
Result<Inventory> inventory_from_inner(const nlohmann::json& row);

// The inventory reply: rows at "/XBBACCFSS/XBBACCFSS" of "XBFTXACC"; nothing there is an empty list.
Result<std::vector<Inventory>> parse_inventory_response(const nlohmann::json& reply);

std::string text_form(const InventoryOdd& odd);
std::string text_form(const Inventory& inventory);

}  // namespace vorel::models::stock
