#include "vorel/models/stock/inventory.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {
namespace {

Inventory from_inner(InventoryInner r) {
  Inventory inv;
  inv.date = std::move(r.date);
  inv.account = std::move(r.ptid);
  inv.branch_no = std::move(r.comp);
  inv.stock_no = std::move(r.symb);
  inv.order_type = r.fsno;
  inv.lastday_qty = r.fsda;
  inv.buy_qty = r.fsdo;
  inv.buy_filled_qty = r.fsdr;
  inv.buy_value = r.fsdm;
  inv.today_qty = r.fsdz;
  inv.tradable_qty = r.fsca;
  inv.sell_qty = r.fsco;
  inv.sell_filled_qty = r.fscr;
  inv.sell_value = r.fscm;
  // Odd lots exist only in the cash account; other order types report them as zero.
  if (r.fsno == OrderType::Stock) {
    inv.odd = InventoryOdd{r.fsde, r.fsdb, r.fsdv, r.fsdn, r.fsdw, r.fsce, r.fscb, r.fscv, r.fscn};
  }
  return inv;
}

}  // namespace

Result<Inventory> inventory_from_inner(const nlohmann::json& row) {
  // The odd-lot cells lie flat beside the named keys, so only the object form can be read.
  if (!row.is_object()) return json_error_to_parse_error(wire::invalid_type(row, "struct InventoryInner"));
  auto inner = wire::read_record<InventoryInner>(row);
  if (!inner) return json_error_to_parse_error(inner.error());
  return from_inner(std::move(inner.value()));
}

Result<std::vector<Inventory>> parse_inventory_response(const nlohmann::json& reply) {
  auto envelope = wire::read_record<InventoryResponse>(reply);
  if (!envelope) return json_error_to_parse_error(envelope.error());
  if (!envelope->xbftxacc) return std::vector<Inventory>{};
  const nlohmann::json* rows = value_at(*envelope->xbftxacc, "/XBBACCFSS/XBBACCFSS");
  if (!rows) return std::vector<Inventory>{};
  if (!rows->is_array()) return json_error_to_parse_error(wire::invalid_type(*rows, "a sequence"));
  std::vector<Inventory> out;
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    auto inv = inventory_from_inner(row);
    if (!inv) return std::move(inv).error();
    out.push_back(std::move(inv.value()));
  }
  return out;
}

std::string text_form(const InventoryOdd& o) {
  text::MultiLine t("InventoryOdd");
  t.integer("lastday_qty", o.lastday_qty)
      .integer("buy_qty", o.buy_qty)
      .integer("buy_filled_qty", o.buy_filled_qty)
      .integer("buy_value", o.buy_value)
      .integer("today_qty", o.today_qty)
      .integer("tradable_qty", o.tradable_qty)
      .integer("sell_qty", o.sell_qty)
      .integer("sell_filled_qty", o.sell_filled_qty)
      .integer("sell_value", o.sell_value);
  return std::move(t).finish();
}

std::string text_form(const Inventory& i) {
  text::MultiLine t("Inventory");
  t.text("date", i.date)
      .text("account", i.account)
      .text("branch_no", i.branch_no)
      .text("stock_no", i.stock_no)
      .member("order_type", i.order_type)
      .integer("lastday_qty", i.lastday_qty)
      .integer("buy_qty", i.buy_qty)
      .integer("buy_filled_qty", i.buy_filled_qty)
      .integer("buy_value", i.buy_value)
      .integer("today_qty", i.today_qty)
      .integer("tradable_qty", i.tradable_qty)
      .integer("sell_qty", i.sell_qty)
      .integer("sell_filled_qty", i.sell_filled_qty)
      .integer("sell_value", i.sell_value)
      .raw("odd", text_form(i.odd));
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
