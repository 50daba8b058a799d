/*
 * Maps each Oxtp value to its wire code and to its member name with a switch. The two sentinels,
 * UnSupported and UnDefined, write their own names in both. A value outside the listed enumerators
 * falls through to "UnDefined".
 */
#include "vorel/oxtp.hpp"

namespace vorel {

std::string_view oxtp_code(Oxtp o) {
  switch (o) {
    case Oxtp::NewOrder: return "0";
    case Oxtp::ModifyPrice: return "15";
    case Oxtp::ModifyQuantity: return "20";
    case Oxtp::CancelOrder: return "30";
    case Oxtp::BatchOrderList: return "120";
    case Oxtp::BatchOrderDetail: return "100";
    case Oxtp::EstimateMargin: return "600";
    case Oxtp::UnSupported: return "UnSupported";
    case Oxtp::UnDefined: return "UnDefined";
  }
  return "UnDefined";
}

std::string_view oxtp_name(Oxtp o) {
  switch (o) {
    case Oxtp::NewOrder: return "NewOrder";
    case Oxtp::ModifyPrice: return "ModifyPrice";
    case Oxtp::ModifyQuantity: return "ModifyQuantity";
    case Oxtp::CancelOrder: return "CancelOrder";
    case Oxtp::BatchOrderList: return "BatchOrderList";
    case Oxtp::BatchOrderDetail: return "BatchOrderDetail";
    case Oxtp::EstimateMargin: return "EstimateMargin";
    case Oxtp::UnSupported: return "UnSupported";
    case Oxtp::UnDefined: return "UnDefined";
  }
  return "UnDefined";
}

}  // namespace vorel
