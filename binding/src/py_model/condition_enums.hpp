// The condition-order enumerations tied to their Python classes (values are member positions).
#pragma once

#include "py_model/enum_classes.hpp"
#include "py_runtime/enum_class.hpp"
#include "vorel/types/condition_enums.hpp"
#include "vorel/types/futopt_condition_enums.hpp"
#include "vorel/types/stock_condition_enums.hpp"
#include "vorel/types/trail_direction.hpp"

namespace vorel::py {

// Specializes EnumClassOf for one core enumeration, pointing it at the matching reference in enums
// so that converting that type finds its Python class. The macro is undefined right after its
// uses, so it never reaches files that include this header.
#define VOREL_CONDITION_ENUM(Type, cell)            \
  template <>                                       \
  struct EnumClassOf<vorel::Type> {                 \
    static constexpr EnumClass* cls = &enums::cell; \
  };

// Twelve condition enumerations are mapped here. Each cell name must match a reference in
// enum_classes.hpp, or the specialization does not compile.
VOREL_CONDITION_ENUM(TradingType, trading_type)
VOREL_CONDITION_ENUM(TriggerContent, trigger_content)
VOREL_CONDITION_ENUM(Operator, operator_)
VOREL_CONDITION_ENUM(TimeSliceOrderType, time_slice_order_type)
VOREL_CONDITION_ENUM(StopSign, stop_sign)
VOREL_CONDITION_ENUM(Direction, direction)
VOREL_CONDITION_ENUM(ConditionMarketType, condition_market_type)
VOREL_CONDITION_ENUM(ConditionOrderType, condition_order_type)
VOREL_CONDITION_ENUM(ConditionPriceType, condition_price_type)
VOREL_CONDITION_ENUM(FutOptConditionMarketType, futopt_condition_market_type)
VOREL_CONDITION_ENUM(FutOptConditionOrderType, futopt_condition_order_type)
VOREL_CONDITION_ENUM(FutOptConditionPriceType, futopt_condition_price_type)

#undef VOREL_CONDITION_ENUM

}  // namespace vorel::py
