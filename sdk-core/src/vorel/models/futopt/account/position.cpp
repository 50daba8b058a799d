/*
 * Derives a futures/options position's public figures from its wire amounts and reads the position
 * reply, each row as a PositionInner whose finish() fills profit or loss, market price, margins
 * and premium.
 */
#include "vorel/models/futopt/account/position.hpp"

#include <utility>

namespace vorel::models::futopt {

double profit_or_loss_of(const std::optional<double>& jodo_first, const std::optional<double>& joco_first,
                         const std::optional<double>& jodo_second, const std::optional<double>& joco_second) {
  // E.g. jodo360 120.5 and joco360 100 give 20.5; if either 360 half is absent, the 1060 pair is
  // used instead, even when the other 360 half is present.
  if (jodo_first && joco_first) return *jodo_first - *joco_first;
  if (jodo_second && joco_second) return *jodo_second - *joco_second;
  return 0.0;
}

std::string market_price_of(std::optional<std::string> jocd1060, std::optional<std::string> jocd360) {
  if (jocd1060) return std::move(*jocd1060);
  if (jocd360) return std::move(*jocd360);
  return "0.0";
}

void PositionInner::finish() {
  profit_or_loss = profit_or_loss_of(jodo360, joco360, jodo1060, joco1060);
  // Moves the two wire strings out, so they must not be read after this line.
  market_price = market_price_of(std::move(jocd1060), std::move(jocd360));
  initial_margin = amount_minus(joco500, jodo500);
  maintenance_margin = amount_minus(jocr500, jodr500);
  clearing_margin = amount_minus(jocv500, jodv500);
  premium = amount_minus(jodo70, joco70);
}

Result<std::vector<Position>> parse_single_position_response(const nlohmann::json& body) {
  return read_account_rows<Position>(body, kSinglePositionReply, wire::read_finished<PositionInner>);
}

std::string text_form(const Position& p) { return rec::block_text(p); }

}  // namespace vorel::models::futopt
