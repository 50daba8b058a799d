/*
 * Reads hybrid position replies, where single and spread rows share one wire record. For each row,
 * the leg list under "OBBPOSIT" is read first and then the row itself. Rows and legs both pass
 * through one finish() that derives margins, option values and profit or loss from the journal
 * amount keys. The legs are attached to the row only once the row has been read.
 */
#include "vorel/models/futopt/account/hybrid_position.hpp"

#include <type_traits>
#include <utility>

#include "vorel/models/futopt/account/position.hpp"

namespace vorel::models::futopt {

namespace {

constexpr std::int32_t kSpreadLine = 20;

}  // namespace

// Rows and legs share these rules.
template <class P>
void HybridPositionInner<P>::finish() {
  // Only a row has the flag: "lino" 20 sets it, and any other value clears it.
  if constexpr (std::is_same_v<P, HybridPosition>) this->is_spread = lino == kSpreadLine;
  // The text fields are moved because finish() does not use them again.
  this->market_price = market_price_of(std::move(jocd1060), std::move(jocd360));
  // The initial margin is "joco" alone, not a difference of a pair.
  this->initial_margin = joco.value_or(0.0);
  this->maintenance_margin = amount_minus(jocr500, jodr500);
  this->clearing_margin = amount_minus(jocv500, jodv500);
  this->initial_margin_all_single = amount_minus(joci500, jodi500);
  // For example, jodo1070 500 and joco1070 200 give opt_value 300, opt_long_value 500 and
  // opt_short_value 200.
  this->opt_value = amount_minus(jodo1070, joco1070);
  this->opt_long_value = jodo1070.value_or(0.0);
  this->opt_short_value = joco1070.value_or(0.0);
  this->profit_or_loss = profit_or_loss_of(jodo1360, joco1360, jodo1060, joco1060);
  this->premium = amount_minus(jodo70, joco70);
}

// finish() is defined in this file, so both uses are instantiated here for the reads below.
template struct HybridPositionInner<HybridPosition>;
template struct HybridPositionInner<SpreadPosition>;

Result<SpreadPosition> read_spread_position_leg(const nlohmann::json& leg) {
  return wire::read_finished<HybridPositionInner<SpreadPosition>>(leg);
}

Result<HybridPosition> read_hybrid_position_row(const nlohmann::json& row) {
  std::optional<std::vector<SpreadPosition>> legs;
  // For a row that is not an object, the leg lookup is skipped and the row read below reports the
  // error.
  if (row.is_object()) {
    // An absent or null "OBBPOSIT" leaves spreads empty. A bad leg fails the row before the row
    // itself is decoded.
    if (auto it = row.find("OBBPOSIT"); it != row.end() && !it->is_null()) {
      auto read = wire::read_each<SpreadPosition>(*it, read_spread_position_leg);
      if (!read) return std::move(read).error();
      legs = std::move(read).value();
    }
  }
  auto p = wire::read_finished<HybridPositionInner<HybridPosition>>(row);
  // The legs are attached only when the row read succeeds; otherwise the row's error is returned.
  if (p) p->spreads = std::move(legs);
  return p;
}

Result<std::vector<HybridPosition>> parse_hybrid_position_response(const nlohmann::json& body) {
  return read_account_rows<HybridPosition>(body, kHybridPositionReply, read_hybrid_position_row);
}

std::string text_form(const SpreadPosition& p) { return rec::block_text(p); }

std::string text_form(const HybridPosition& p) { return rec::block_text(p); }

}  // namespace vorel::models::futopt
