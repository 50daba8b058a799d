// Python classes of the condition-order records: the inputs (constructible, read-only attributes) and
// the results (returned only). Names, attributes and text come from the core's descriptions; this table
// adds the constructors' parameter order and the docstrings.
#pragma once

#include "py_model/condition_enums.hpp"
#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/methods/condition/child_order.hpp"
#include "vorel/methods/condition/day_trade.hpp"
#include "vorel/methods/condition/split_description.hpp"
#include "vorel/methods/condition/trail_order.hpp"
#include "vorel/models/condition/detail.hpp"
#include "vorel/models/condition/response.hpp"

namespace vorel::py {

namespace cond = vorel::models::condition;
namespace mco = methods::condition;

// Shared base of every condition record class: an empty docstring and the Debug text form. Each
// specialization adds its own name, and a Constructor for the input records.
template <class R>
struct ConditionClass {
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

template <>
struct RecordClass<mco::Condition> : ConditionClass<mco::Condition> {
  using R = mco::Condition;
  static constexpr const char* name = "Condition";
  // Python's positional order is the order of this list. Each param binds a keyword name to the
  // member it fills, and the names match the attributes one to one.
  static inline const Constructor<R> constructor{{
      param<&R::market_type>("market_type"),
      param<&R::symbol>("symbol"),
      param<&R::trigger>("trigger"),
      param<&R::trigger_value>("trigger_value"),
      param<&R::comparison>("comparison"),
  }};
};

template <>
struct RecordClass<mco::ConditionOrder> : ConditionClass<mco::ConditionOrder> {
  using R = mco::ConditionOrder;
  static constexpr const char* name = "ConditionOrder";
  // The order starts with buy_sell, not market_type, so Python's positional calls must follow it.
  // Reordering here changes what existing positional calls mean.
  static inline const Constructor<R> constructor{{
      param<&R::buy_sell>("buy_sell"),
      param<&R::symbol>("symbol"),
      param<&R::market_type>("market_type"),
      param<&R::price_type>("price_type"),
      param<&R::time_in_force>("time_in_force"),
      param<&R::order_type>("order_type"),
      param<&R::quantity>("quantity"),
      param<&R::price>("price"),
  }};
};

template <>
struct RecordClass<mco::FutOptConditionOrder> : ConditionClass<mco::FutOptConditionOrder> {
  using R = mco::FutOptConditionOrder;
  static constexpr const char* name = "FutOptConditionOrder";
  // Each entry pairs an attribute name with its docstring. This is the only condition record here
  // besides the TP/SL orders and trail orders that documents its attributes.
  static constexpr FieldDoc docs[] = {
      {"market_type", "盤別"}, {"buy_sell", "買賣別"}, {"symbol", "商品代碼"},           {"price_type", "價格別"},
      {"price", "價格"},       {"lot", "股/口數"},     {"time_in_force", "ROD/FOK/IOC"}, {"order_type", "交易別"},
  };
  // Same positions as ConditionOrder, except lot stands where ConditionOrder has quantity, so a
  // ConditionOrder call translates position for position.
  static inline const Constructor<R> constructor{{
      param<&R::buy_sell>("buy_sell"),
      param<&R::symbol>("symbol"),
      param<&R::market_type>("market_type"),
      param<&R::price_type>("price_type"),
      param<&R::time_in_force>("time_in_force"),
      param<&R::order_type>("order_type"),
      param<&R::lot>("lot"),
      param<&R::price>("price"),
  }};
};

template <>
struct RecordClass<mco::SplitDescription> : ConditionClass<mco::SplitDescription> {
  using R = mco::SplitDescription;
  static constexpr const char* name = "SplitDescription";
  // total_quantity and end_time come last, matching the `=None` defaults that the SplitDescription
  // shape gives them.
  static inline const Constructor<R> constructor{{
      param<&R::method>("method"),
      param<&R::interval>("interval"),
      param<&R::single_quantity>("single_quantity"),
      param<&R::start_time>("start_time"),
      param<&R::total_quantity>("total_quantity"),
      param<&R::end_time>("end_time"),
  }};
};

template <>
struct RecordClass<mco::ConditionDayTrade> : ConditionClass<mco::ConditionDayTrade> {
  using R = mco::ConditionDayTrade;
  static constexpr const char* name = "ConditionDayTrade";
  // price comes last, after price_type, as in the ConditionDayTrade shape's signature where it
  // alone defaults to None.
  static inline const Constructor<R> constructor{{
      param<&R::day_trade_end_time>("day_trade_end_time"),
      param<&R::auto_cancel>("auto_cancel"),
      param<&R::price_type>("price_type"),
      param<&R::price>("price"),
  }};
};

// Template shared by TPSLOrder and FutOptTPSLOrder, so both get the same docs and the same
// parameter order. R must have all six members named below. The static inline members exist once
// for each R.
template <class R>
struct TpslOrderClass : ConditionClass<R> {
  static constexpr FieldDoc docs[] = {
      {"time_in_force", "ROD/FOK/IOC"}, {"price_type", "價格別"}, {"order_type", "交易別"},
      {"target_price", "價格"},         {"price", "價格"},        {"trigger", "trigger"},
  };
  // target_price leads and the two optional members, price and trigger, trail, matching the
  // `=None` defaults in both TP/SL shapes.
  static inline const Constructor<R> constructor{{
      param<&R::target_price>("target_price"),
      param<&R::time_in_force>("time_in_force"),
      param<&R::price_type>("price_type"),
      param<&R::order_type>("order_type"),
      param<&R::price>("price"),
      param<&R::trigger>("trigger"),
  }};
};

template <>
struct RecordClass<mco::TPSLOrder> : TpslOrderClass<mco::TPSLOrder> {
  static constexpr const char* name = "TPSLOrder";
};
template <>
struct RecordClass<mco::FutOptTPSLOrder> : TpslOrderClass<mco::FutOptTPSLOrder> {
  static constexpr const char* name = "FutOptTPSLOrder";
};

// Shared by the stock and futures/options TP/SL wrappers. Unlike TpslOrderClass it carries no docs
// table, so these attributes get no per-field docstring.
template <class R>
struct TpslWrapperClass : ConditionClass<R> {
  // stop_sign is the only parameter the shapes leave without a default. The tp and sl slots take
  // the TP/SL order objects of the same family.
  static inline const Constructor<R> constructor{{
      param<&R::stop_sign>("stop_sign"),
      param<&R::end_date>("end_date"),
      param<&R::tp>("tp"),
      param<&R::sl>("sl"),
      param<&R::intraday>("intraday"),
  }};
};

template <>
struct RecordClass<mco::TPSLWrapper> : TpslWrapperClass<mco::TPSLWrapper> {
  static constexpr const char* name = "TPSLWrapper";
};
template <>
struct RecordClass<mco::FutOptTPSLWrapper> : TpslWrapperClass<mco::FutOptTPSLWrapper> {
  static constexpr const char* name = "FutOptTPSLWrapper";
};

template <>
struct RecordClass<mco::TrailOrder> : ConditionClass<mco::TrailOrder> {
  using R = mco::TrailOrder;
  static constexpr const char* name = "TrailOrder";
  // Only symbol is documented, so every other TrailOrder attribute has no docstring from this
  // table.
  static constexpr FieldDoc docs[] = {{"symbol", "交易類別"}};
  static inline const Constructor<R> constructor{{
      param<&R::symbol>("symbol"),
      param<&R::price>("price"),
      param<&R::direction>("direction"),
      param<&R::percentage>("percentage"),
      param<&R::buy_sell>("buy_sell"),
      param<&R::quantity>("quantity"),
      param<&R::price_type>("price_type"),
      param<&R::diff>("diff"),
      param<&R::time_in_force>("time_in_force"),
      param<&R::order_type>("order_type"),
  }};
};

template <>
struct RecordClass<mco::FutOptTrailOrder> : ConditionClass<mco::FutOptTrailOrder> {
  using R = mco::FutOptTrailOrder;
  static constexpr const char* name = "FutOptTrailOrder";
  static constexpr FieldDoc docs[] = {{"symbol", "交易類別"}};
  // Same layout as TrailOrder, with tick_num in place of percentage (fourth) and lot in place of
  // quantity (sixth).
  static inline const Constructor<R> constructor{{
      param<&R::symbol>("symbol"),
      param<&R::price>("price"),
      param<&R::direction>("direction"),
      param<&R::tick_num>("tick_num"),
      param<&R::buy_sell>("buy_sell"),
      param<&R::lot>("lot"),
      param<&R::price_type>("price_type"),
      param<&R::diff>("diff"),
      param<&R::time_in_force>("time_in_force"),
      param<&R::order_type>("order_type"),
  }};
};

// Returned only: calling these classes raises "No constructor defined".
template <>
struct RecordClass<cond::ConditionOrderResult> : ConditionClass<cond::ConditionOrderResult> {
  static constexpr const char* name = "ConditionOrderResult";
};
template <>
struct RecordClass<cond::ConditionDetail> : ConditionClass<cond::ConditionDetail> {
  static constexpr const char* name = "ConditionDetail";
};
template <>
struct RecordClass<cond::ParentChildRecord> : ConditionClass<cond::ParentChildRecord> {
  static constexpr const char* name = "ParentChildRecord";
};

}  // namespace vorel::py
