/*
 * Maps each Permission member to its name text; a value outside the five members falls out of the
 * switch and comes back as "StockTrading".
 */
#include "vorel/types/permission.hpp"

namespace vorel {

const char* permission_name(Permission p) {
  switch (p) {
    case Permission::StockTrading: return "StockTrading";
    case Permission::StockAccounting: return "StockAccounting";
    case Permission::FutoptTrading: return "FutoptTrading";
    case Permission::FutoptAccounting: return "FutoptAccounting";
    case Permission::MarketData: return "MarketData";
  }
  return "StockTrading";
}

}  // namespace vorel
