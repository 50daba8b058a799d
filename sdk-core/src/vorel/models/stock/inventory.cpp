#include "vorel/models/stock/inventory.hpp"

namespace vorel::models::stock {

void InventoryInner::finish() {
  // Odd lots exist only in the cash account; other order types report them as zero.
  if (order_type != OrderType::Stock) odd = InventoryOdd{};
}

Result<std::vector<Inventory>> parse_inventory_response(const nlohmann::json& reply) {
  return rec::read_reply_rows<Inventory>(reply, kInventoryReply, [](const nlohmann::json& row) -> Result<Inventory> {
    // The odd-lot cells lie flat beside the named keys, so only the object form can be read.
    if (!row.is_object()) return wire::invalid_type(row, "struct InventoryInner");
    return wire::read_finished<InventoryInner>(row);
  });
}

std::string text_form(const InventoryOdd& odd) { return rec::block_text(odd); }
std::string text_form(const Inventory& inventory) { return rec::block_text(inventory); }

}  // namespace vorel::models::stock
