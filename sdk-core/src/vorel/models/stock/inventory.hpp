// Stock inventories: one row per symbol and order type, board-lot figures and odd-lot figures lying flat
// in the same JSON object.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

// The odd-lot figures; also a public record. Its cells lie flat in the inventory row.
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

constexpr auto description(wire::Tag<InventoryOdd>) {
  using R = InventoryOdd;
  using rec::member;
  return rec::describe<R>("InventoryOdd", member<&R::lastday_qty>("lastday_qty", "fsde"),
                          member<&R::buy_qty>("buy_qty", "fsdb"), member<&R::buy_filled_qty>("buy_filled_qty", "fsdv"),
                          member<&R::buy_value>("buy_value", "fsdn"), member<&R::today_qty>("today_qty", "fsdw"),
                          member<&R::tradable_qty>("tradable_qty", "fsce"), member<&R::sell_qty>("sell_qty", "fscb"),
                          member<&R::sell_filled_qty>("sell_filled_qty", "fscv"),
                          member<&R::sell_value>("sell_value", "fscn"));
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

// The named keys; the board-lot cells (a group of their own) and the odd-lot cells are read after them
// (InventoryInner).
constexpr auto description(wire::Tag<Inventory>) {
  using R = Inventory;
  using rec::member;
  return rec::describe<R>(
      "Inventory", member<&R::date>("date", "date"), member<&R::account>("account", "ptid"),
      member<&R::branch_no, number_to_text>("branch_no", "comp"), member<&R::stock_no>("stock_no", "symb"),
      member<&R::order_type, parse_order_type>("order_type", "fsno"),
      member<&R::lastday_qty>("lastday_qty", "fsda").grouped(), member<&R::buy_qty>("buy_qty", "fsdo").grouped(),
      member<&R::buy_filled_qty>("buy_filled_qty", "fsdr").grouped(),
      member<&R::buy_value>("buy_value", "fsdm").grouped(), member<&R::today_qty>("today_qty", "fsdz").grouped(),
      member<&R::tradable_qty>("tradable_qty", "fsca").grouped(), member<&R::sell_qty>("sell_qty", "fsco").grouped(),
      member<&R::sell_filled_qty>("sell_filled_qty", "fscr").grouped(),
      member<&R::sell_value>("sell_value", "fscm").grouped(), member<&R::odd>("odd"));
}

// One inventory row as sent: the five named keys, then the board-lot cells, then the odd-lot cells, all
// flat in one object. A row with several faults reports the first in that order.
struct InventoryInner : Inventory {
  using Public = Inventory;
  void finish();
};

constexpr auto inventory_board_cells() { return rec::group_table<Inventory, InventoryInner>("InventoryStock"); }

constexpr auto wire_record(wire::Tag<InventoryInner>) {
  using W = InventoryInner;
  return wire::record<W>("InventoryInner", wire::flat_base<W, Inventory>(), wire::group<W, &inventory_board_cells>(),
                         wire::flat_member<W, &W::odd>());
}

// The rows at "/XBBACCFSS/XBBACCFSS" of the account block "XBFTXACC"; no block or no rows is an empty
// list, a value there that is no list or a bad row ResponseParseError.
inline constexpr rec::Reply kInventoryReply{.envelope = "InventoryResponse",
                                            .key = "XBFTXACC",
                                            .pointer = "/XBBACCFSS/XBBACCFSS",
                                            .missing = rec::Missing::EmptyList,
                                            .non_list_is_missing = false};

Result<std::vector<Inventory>> parse_inventory_response(const nlohmann::json& reply);

std::string text_form(const InventoryOdd& odd);
std::string text_form(const Inventory& inventory);

}  // namespace vorel::models::stock
