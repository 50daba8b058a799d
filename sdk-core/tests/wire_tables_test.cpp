// The wire tables made from a public description and the wire struct's own members: every key at its
// array place, with its presence (R required, O optional, D defaulted; * a part kept out on a fault).
#include <gtest/gtest.h>

#include <string>

#include "vorel/models/auth/login_reply.hpp"
#include "vorel/models/futopt/account/close_record.hpp"
#include "vorel/models/futopt/account/equity.hpp"
#include "vorel/models/futopt/account/hybrid_position.hpp"
#include "vorel/models/futopt/account/position.hpp"
#include "vorel/models/futopt/estimate_margin.hpp"
#include "vorel/models/futopt/order_result.hpp"
#include "vorel/models/recover.hpp"
#include "vorel/models/stock/inventory.hpp"
#include "vorel/models/stock/order_result.hpp"

namespace {

using namespace vorel;

// Renders a table as its name, then each key followed by R, O or D for its presence and * when
// leave_absent is set; for example, a required key "ka" adds " kaR".
template <class Spec>
std::string layout_of(const Spec& spec) {
  std::string out(spec.name);
  for (const auto& f : spec.fields) {
    out += ' ';
    out += f.key;
    // Any presence other than Required or Optional prints as D.
    out += f.presence == wire::Presence::Required ? "R" : f.presence == wire::Presence::Optional ? "O" : "D";
    if (f.leave_absent) out += '*';
  }
  return out;
}

template <class W>
std::string layout() {
  // wire_record is chosen by the Tag<W> argument and evaluated as a constant expression; the
  // static keeps one table for each W.
  static constexpr auto spec = wire_record(wire::Tag<W>{});
  return layout_of(spec);
}

// A fixture: own members before, between and after the public ones, and one without a place.
struct Row {
  std::string a;
  std::string b;
  std::string c;
};

// a and b take the next free places, while c is pinned to place 5.
constexpr auto description(wire::Tag<Row>) {
  using rec::member;
  return rec::describe<Row>("Row", member<&Row::a>("a", "ka"), member<&Row::b>("b", "kb"),
                            member<&Row::c>("c", "kc").at(5));
}

// Adds the wire struct's own members x, y, z and last on top of the public Row.
struct RowWire : Row {
  using Public = Row;
  int x = 0;
  int y = 0;
  int z = 0;
  int last = 0;
};

// x, y and z take places 0, 2 and 4, so the public keys fill 1 and 3 and c keeps 5; last has no
// place and goes after all of them, which gives "xR kaR yR kbR zR kcR lastR".
constexpr auto wire_record(wire::Tag<RowWire>) {
  using W = RowWire;
  return rec::wire_table<Row, W>("RowWire", wire::field<&W::last>("last"), wire::field<&W::x>("x").at(0),
                                 wire::field<&W::y>("y").at(2), wire::field<&W::z>("z").at(4));
}

// Each pair is the layout a table produces next to the expected string, so any change in key
// order, presence or the * mark shows up as a string difference.
TEST(WireTables, EachKeyAtItsArrayPlace) {
  // Both HybridPositionInner instances must print the same layout under the name PositionInner,
  // and the stock inventory's board cells form a table of their own.
  const std::string cases[][2] = {
      {layout<RowWire>(), "RowWire xR kaR yR kbR zR kcR lastR"},
      {layout<models::stock::OrderResultHidden>(),
       "OrderResultHidden _oxtpO domnR dateR linoO sessO txseR compR settR commO astyO markO symbO loshO txptO txprO "
       "txshO txcnO txstO ttstO txtrO ttptO txvpO txunO txvsO txexO txemO ttovO ttorO clorO tttmO txtmO ttecO txecO "
       "XBFTXSTTSD*"},
      {layout<models::futopt::FutOptOrderResultHidden>(),
       "FutOptOrderResultHidden _oxtpO domnR dateR linoO sessO txseR compR settR commO astyO markO symbO txunO currO "
       "exdtO stprO capuO loshO sesyO seedO sespO secpO selsO txptO txprO txvpO txshO txvsO txcnO txtrO txstO ttstO "
       "txexO txemO txtmO ttovO ttorO ttptO clorO tttmO ttecO txecO ttckO XBFTXSTTSO*"},
      {layout<models::futopt::PositionInner>(),
       "PositionInner dateR compR settR coliR commR symbR exdtR stprD capuD loshR pricO lotsR poltR ortrD curr500O "
       "jocd360O jodo360O joco360O jodo500O joco500O jocr500O jodr500O jocv500O jodv500O jodo1060O joco1060O "
       "jocd1060O jodo70O joco70O"},
      {layout<models::futopt::HybridPositionInner<models::futopt::HybridPosition>>(),
       "PositionInner dateR compR settR linoR coliR symbR exdtR stprD capuD loshR pricO lotsR poltR ortrD currO jocoO "
       "jocd360O jocr500O jodr500O jocv500O jodv500O joci500O jodi500O jodo1060O joco1060O jodo1070O joco1070O "
       "jocd1060O jodo1360O joco1360O jodo70O joco70O"},
      {layout<models::futopt::HybridPositionInner<models::futopt::SpreadPosition>>(),
       "PositionInner dateR compR settR linoR coliR symbR exdtR stprD capuD loshR pricO lotsR poltR ortrD currO jocoO "
       "jocd360O jocr500O jodr500O jocv500O jodv500O joci500O jodi500O jodo1060O joco1060O jodo1070O joco1070O "
       "jocd1060O jodo1360O joco1360O jodo70O joco70O"},
      // The stock inventory's named keys, then its board-lot cells as a group of their own.
      {layout<models::stock::Inventory>(), "Inventory dateR ptidR compR symbR fsnoR"},
      {layout_of(models::stock::inventory_board_cells()),
       "InventoryStock fsdaR fsdoR fsdrR fsdmR fsdzR fscaR fscoR fscrR fscmR"},
      {layout<models::futopt::InventoryInner>(),
       "InventoryInner dateR compR settR coliR commR ortrR markR symbR exdtR stprD capuD loshR pricR lotsR "
       "CAFJOURNSO"},
      {layout<models::stock::OrderDetailHidden>(), "OrderDetailHidden tttpO tttmR ttovO ttvaO ttorO ttraO ttstO ttecO"},
      {layout<models::futopt::FutOptOrderDetailHidden>(),
       "FutOptOrderDetailHidden tttpO tttmR ttovO ttvaO ttorO ttraO ttckO ttstO ttecO"},
      {layout<models::futopt::EquityInner>(),
       "EquityInner dateR compR settR currR dbor0O cror0O dbor1O cror1O dbor10O cror10O dbor14O cror14O dbor20O "
       "cror20O dbor60O cror60O dbor70O cror70O dbor90O cror90O dbor360O cror360O dbor500O cror500O dbpr500O "
       "crpr500O dbvl500O crvl500O dbif500O crif500O dbor900O cror900O dbor1000O cror1000O dbvl1006O cror1006O "
       "dbor1060O cror1060O dbor1070O cror1070O dbor60001O cror60001O"},
      {layout<models::futopt::EstimateMarginInner>(), "EstimateMarginInner dateR currR joco500O jodo500O"},
      {layout<models::AccountInner>(), "AccountInner compR ptidR domnR modeR chmm_21O chmm_30O chst_25O nameR"},
      {layout<models::RecoverInner>(), "RecoverInner ptidR compR domnR modeR subjR countR"},
  };
  // Each row unpacks into the produced layout and the expected one.
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

}  // namespace
