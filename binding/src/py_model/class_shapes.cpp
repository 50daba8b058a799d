/*
 * Builds the placeholder TypeCells that class_shapes.hpp declares. Each cell gets a factory lambda
 * that yields a ClassSpec with the class name, its text signature and the subclassing flag. The
 * lambda captures the two string pointers by value, and the literals they point at have static
 * storage, so the pointers stay valid however late the spec is built.
 */
#include "py_model/class_shapes.hpp"

namespace vorel::py::shapes {
namespace {

// subclassable defaults to false, and no cell below passes it, so none of these shapes can be
// subclassed.
std::function<ClassSpec()> shape(const char* name, const char* text_signature, bool subclassable = false) {
  return [=] {
    ClassSpec spec;
    spec.name = name;
    spec.text_signature = text_signature;
    spec.subclassable = subclassable;
    // Header plus one Py_ssize_t, for example 16 + 8 = 24 bytes on a usual 64-bit build, so an
    // instance has no room for record fields.
    spec.basicsize = static_cast<int>(sizeof(PyObject) + sizeof(Py_ssize_t));
    return spec;
  };
}

}  // namespace

// Each text signature repeats the parameter order of the matching Constructor in
// condition_classes.hpp. If one changes without the other, help() shows parameters that differ
// from the real ones.
TypeCell condition{shape("Condition", "(market_type, symbol, trigger, trigger_value, comparison)")};
TypeCell tpsl_order{
    shape("TPSLOrder", "(target_price, time_in_force, price_type, order_type, price=None, trigger=None)")};
TypeCell tpsl_wrapper{shape("TPSLWrapper", "(stop_sign, end_date=None, tp=None, sl=None, intraday=None)")};
TypeCell condition_order{shape(
    "ConditionOrder", "(buy_sell, symbol, market_type, price_type, time_in_force, order_type, quantity, price=None)")};
TypeCell condition_day_trade{shape("ConditionDayTrade", "(day_trade_end_time, auto_cancel, price_type, price=None)")};
TypeCell split_description{
    shape("SplitDescription", "(method, interval, single_quantity, start_time, total_quantity=None, end_time=None)")};
TypeCell trail_order{
    shape("TrailOrder",
          "(symbol, price, direction, percentage, buy_sell, quantity, price_type, diff, time_in_force, order_type)")};
TypeCell futopt_trail_order{
    shape("FutOptTrailOrder",
          "(symbol, price, direction, tick_num, buy_sell, lot, price_type, diff, time_in_force, order_type)")};
TypeCell futopt_tpsl_order{
    shape("FutOptTPSLOrder", "(target_price, time_in_force, price_type, order_type, price=None, trigger=None)")};
TypeCell futopt_tpsl_wrapper{shape("FutOptTPSLWrapper", "(stop_sign, end_date=None, tp=None, sl=None, intraday=None)")};
TypeCell futopt_condition_order{
    shape("FutOptConditionOrder",
          "(buy_sell, symbol, market_type, price_type, time_in_force, order_type, lot=None, price=None)")};

}  // namespace vorel::py::shapes
