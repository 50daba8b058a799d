// Whatever the gateway sends, reading it gives a value or an error: never a crash or an exception.
// Mutations of realistic texts, from a fixed seed so a failure can be replayed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vorel/incoming_message.hpp"
#include "vorel/models/stock/filled.hpp"
#include "vorel/models/stock/order_result.hpp"
#include "vorel/models/ta_status.hpp"

using namespace vorel;

namespace {

const std::vector<std::string> kSeeds = {
    R"({"_oprn":"SetXBFTXOrd","_requestID":"7","Z":0,"_code":0}{"TAStatus":{"date":"20261213","time":"093000","code":0,"count":1},"XBFTXORDS":{"XBFTXORDS":[{"comp":6460,"sett":"1234567","symb":"2330","losh":1,"txsh":1000,"txpr":"580","lino":0,"_oxtp":0}]}})",
    R"({"_c":"1","_t":"TASP.XBFTXFIL","U":"1"}{"date":"20261213","comp":6460,"sett":"1234567","comm":"x0001","symb":"2330","losh":1,"txtr":0,"txse":"00000000001","fxse":"f0001","agpr":580.0,"agsh":1000,"fxpr":580.0,"fxtm":"103001000","clor":null})",
    R"({"_c":"1","_t":"TASP.XBFTXORD","U":"1"}{"domn":1,"_oxtp":30,"comp":6460,"sett":"1234567"})",
    R"({"_c":"1","_t":"TASP.NGCCALND","U":"1"}{"domn":1,"sbdm":0,"lino":0,"mark":"TWSE","sess":"0"})",
    R"({"_c":"1","_t":"S","Z":1,"_code":0,"_time":"093000"}{"mesg":"hello"})",
};

std::string mutate(std::string text, std::mt19937& rng) {
  static const std::string kBytes = "{}[]\":,0123456789-.eE \\ntrufalsn\xe4\xb8\xad\xff";
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits && !text.empty(); ++i) {
    const std::size_t at = rng() % text.size();
    switch (rng() % 4) {
      case 0: text.erase(at, 1 + rng() % 8); break;                      // drop a few bytes
      case 1: text.insert(at, 1, kBytes[rng() % kBytes.size()]); break;  // insert one
      case 2: text[at] = kBytes[rng() % kBytes.size()]; break;           // replace one
      default: text.resize(at); break;                                   // cut short
    }
  }
  return text;
}

}  // namespace

TEST(GatewayGarbage, MutatedTextsAreReadOrRefusedNeverThrown) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = mutate(kSeeds[round % kSeeds.size()], rng);
    SCOPED_TRACE(text);
    IncomingMessage message;
    ASSERT_NO_THROW(message = parse_incoming_message(text));
    if (message.kind == IncomingMessage::Kind::Error) {
      ASSERT_TRUE(message.error.has_value());
      continue;
    }
    // Whatever body came through must read as a record or fail with a text.
    ASSERT_NO_THROW({
      auto order = models::stock::order_result_from_value(message.body);
      auto fill = models::stock::filled_from_value(message.body);
      if (message.body.is_object() && message.body.contains("TAStatus")) (void)read_ta_status(message.body["TAStatus"]);
      if (!order.ok()) {
        EXPECT_FALSE(order.error().text().empty());
      }
      if (!fill.ok()) {
        EXPECT_FALSE(fill.error().text().empty());
      }
    });
  }
}
