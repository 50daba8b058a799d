#include "vorel/models/futopt/account/close_record.hpp"

#include <utility>

#include "vorel/models/futopt/account/account_rows.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::futopt {

namespace {

constexpr std::int64_t kFeeEntry = 10;
constexpr std::int64_t kTaxEntry = 20;

// The entry list at "/CAFJOURNS" of the journal value: nullptr when it is missing or null. A journal
// that is not an object, or a list member that is not a list, is refused rather than read as no fee.
Result<const nlohmann::json*> journal_entries(const nlohmann::json& journal) {
  if (!journal.is_object()) return account_decode_error(wire::invalid_type(journal, "a map"));
  auto it = journal.find("CAFJOURNS");
  if (it == journal.end() || it->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  if (!it->is_array()) return account_decode_error(wire::invalid_type(*it, "a sequence"));
  return &*it;
}

}  // namespace

Result<CloseRecord> close_record_from_inner(InventoryInner in) {
  CloseRecord r;
  r.date = std::move(in.date);
  r.branch_no = std::move(in.comp);
  r.account = std::move(in.sett);
  r.position_kind = in.coli;
  r.order_no = std::move(in.comm);
  r.order_type = in.ortr;
  r.market = std::move(in.mark);
  r.symbol = std::move(in.symb);
  r.expiry_date = std::move(in.exdt);
  r.strike_price = in.stpr;
  r.call_put = in.capu;
  r.buy_sell = in.losh;
  r.price = in.pric;
  r.orig_lots = in.lots;
  if (!in.cafjourns) return r;
  auto entries = journal_entries(*in.cafjourns);
  if (!entries) return std::move(entries).error();
  if (*entries == nullptr) return r;
  for (const auto& e : **entries) {
    auto cell = wire::read_record<InventoryCell>(e);
    if (!cell) return account_decode_error(cell.error());
    if (cell->jono == kFeeEntry) r.transaction_fee = cell->joco - cell->jodo;
    if (cell->jono == kTaxEntry) r.tax = cell->joco - cell->jodo;
  }
  return r;
}

Result<std::vector<CloseRecord>> parse_close_record_response(const nlohmann::json& body) {
  return read_account_rows<CloseRecord>(body, "/OBBINVOIS/OBBINVOIS", [](const nlohmann::json& row) {
    auto inner = wire::read_record<InventoryInner>(row);
    if (!inner) return Result<CloseRecord>(account_decode_error(inner.error()));
    return close_record_from_inner(std::move(inner).value());
  });
}

std::string text_form(const CloseRecord& r) {
  text::MultiLine t("CloseRecord");
  t.text("date", r.date)
      .text("branch_no", r.branch_no)
      .text("account", r.account)
      .integer("position_kind", r.position_kind)
      .text("order_no", r.order_no)
      .member("order_type", r.order_type)
      .text("market", r.market)
      .text("symbol", r.symbol)
      .text("expiry_date", r.expiry_date)
      .opt_real("strike_price", r.strike_price)
      .opt_member("call_put", r.call_put)
      .member("buy_sell", r.buy_sell)
      .real("price", r.price)
      .integer("orig_lots", r.orig_lots)
      .opt_real("transaction_fee", r.transaction_fee)
      .opt_real("tax", r.tax);
  return std::move(t).finish();
}

}  // namespace vorel::models::futopt
