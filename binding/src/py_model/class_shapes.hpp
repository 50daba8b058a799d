// Classes registered by the module whose behaviour lands later: their name, docstring, text signature
// and subclassing are fixed now; calling them raises TypeError "No constructor defined" until their
// constructor tables arrive. Each is replaced by its record class (class_cell<R>()) when it does.
#pragma once

#include "py_runtime/type_registry.hpp"

namespace vorel::py::shapes {

extern TypeCell futopt_order;

}  // namespace vorel::py::shapes
