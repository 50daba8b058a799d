// `ModifyPrice` and `ModifyQuantity`: the change requests that `Stock.make_modify_price_obj` and
// `make_modify_quantity_obj` hand out. Python code may change every attribute before handing the
// object back; the checks run when the change is sent.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/stock/modify_price.hpp"
#include "vorel/models/stock/modify_quantity.hpp"

namespace vorel::py {

template <>
struct RecordClass<models::stock::ModifyPrice> {
  using R = models::stock::ModifyPrice;
  static constexpr const char* name = "ModifyPrice";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      settable_field<&R::txse>("txse", "委託單號"),
      settable_field<&R::order_no>("order_no", "委託書號"),
      settable_field<&R::date>("date", "日期"),
      settable_field<&R::asty>("asty", "資產類別"),
      settable_field<&R::price_type>("price_type"),
      settable_field<&R::stock_no>("stock_no", "商品代碼"),
      settable_field<&R::new_price>("new_price", "異動後有效價格"),
      settable_field<&R::new_price_type>("new_price_type", "價格別異動"),
      settable_field<&R::market_type>("market_type", "盤別"),
  };
};

template <>
struct RecordClass<models::stock::ModifyQuantity> {
  using R = models::stock::ModifyQuantity;
  static constexpr const char* name = "ModifyQuantity";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      settable_field<&R::txse>("txse", "委託單號"),
      settable_field<&R::order_no>("order_no", "委託書號"),
      settable_field<&R::date>("date", "日期"),
      settable_field<&R::asty>("asty", "資產類別"),
      settable_field<&R::market_type>("market_type"),
      settable_field<&R::stock_no>("stock_no", "商品代碼"),
      settable_field<&R::new_quantity>("new_quantity", "異動後有效總量"),
  };
};

}  // namespace vorel::py
