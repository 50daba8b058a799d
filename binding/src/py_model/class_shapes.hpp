// Classes registered by the module whose behaviour lands later: their name, docstring, text signature
// and subclassing are fixed now; calling them raises TypeError "No constructor defined" until their
// constructor tables arrive. Each is replaced by its record class (class_cell<R>()) when it does.
#pragma once

#include "py_runtime/type_registry.hpp"

namespace vorel::py::shapes {

extern TypeCell condition;
extern TypeCell tpsl_order;
extern TypeCell tpsl_wrapper;
extern TypeCell condition_order;
extern TypeCell condition_day_trade;
extern TypeCell split_description;
extern TypeCell trail_order;
extern TypeCell futopt_trail_order;
extern TypeCell futopt_tpsl_order;
extern TypeCell futopt_tpsl_wrapper;
extern TypeCell futopt_condition_order;

}  // namespace vorel::py::shapes
