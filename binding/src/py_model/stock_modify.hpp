// `ModifyPrice` and `ModifyQuantity`: the change requests that `Stock.make_modify_price_obj` and
// `make_modify_quantity_obj` hand out. Python code may change every attribute before handing the
// object back; the checks run when the change is sent.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"

namespace vorel::py {

template <>
struct RecordClass<methods::stock::ModifyPrice> {
  static constexpr const char* name = "ModifyPrice";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr bool settable = true;
  static constexpr FieldDoc docs[] = {
      {"txse", "委託單號"},
      {"order_no", "委託書號"},
      {"date", "日期"},
      {"asty", "資產類別"},
      {"stock_no", "商品代碼"},
      {"new_price", "異動後有效價格"},
      {"new_price_type", "價格別異動"},
      {"market_type", "盤別"},
  };
};

template <>
struct RecordClass<methods::stock::ModifyQuantity> {
  static constexpr const char* name = "ModifyQuantity";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr bool settable = true;
  static constexpr FieldDoc docs[] = {
      {"txse", "委託單號"}, {"order_no", "委託書號"}, {"date", "日期"},
      {"asty", "資產類別"}, {"stock_no", "商品代碼"}, {"new_quantity", "異動後有效總量"},
  };
};

}  // namespace vorel::py
