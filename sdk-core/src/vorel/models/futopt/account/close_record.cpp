#include "vorel/models/futopt/account/close_record.hpp"

#include <utility>

namespace vorel::models::futopt {

namespace {

constexpr std::int64_t kFeeEntry = 10;
constexpr std::int64_t kTaxEntry = 20;

}  // namespace

Status InventoryInner::finish() {
  if (!cafjourns) return {};
  // The entry list at "/CAFJOURNS" of the journal: a journal that is not an object, or a list member
  // that is not a list, is refused rather than read as no fee.
  if (!cafjourns->is_object()) return wire::invalid_type(*cafjourns, "a map");
  auto it = cafjourns->find("CAFJOURNS");
  if (it == cafjourns->end() || it->is_null()) return {};
  if (!it->is_array()) return wire::invalid_type(*it, "a sequence");
  for (const auto& e : *it) {
    auto cell = wire::read_record<InventoryCell>(e);
    if (!cell) return std::move(cell).error();
    if (cell->jono == kFeeEntry) transaction_fee = cell->joco - cell->jodo;
    if (cell->jono == kTaxEntry) tax = cell->joco - cell->jodo;
  }
  return {};
}

Result<CloseRecord> read_close_record_row(const nlohmann::json& row) {
  // The journal step can fail, so this row is finished by hand rather than by read_finished.
  auto w = wire::read_record<InventoryInner>(row);
  if (!w) return std::move(w).error();
  if (auto s = w->finish(); !s) return std::move(s).error();
  return CloseRecord(std::move(static_cast<CloseRecord&>(w.value())));
}

Result<std::vector<CloseRecord>> parse_close_record_response(const nlohmann::json& body) {
  return read_account_rows<CloseRecord>(body, kCloseRecordReply, read_close_record_row);
}

std::string text_form(const CloseRecord& r) { return rec::block_text(r); }

}  // namespace vorel::models::futopt
