#include "py_model/class_shapes.hpp"

namespace vorel::py::shapes {
namespace {

std::function<ClassSpec()> shape(const char* name, const char* text_signature, bool subclassable = false) {
  return [=] {
    ClassSpec spec;
    spec.name = name;
    spec.text_signature = text_signature;
    spec.subclassable = subclassable;
    spec.basicsize = static_cast<int>(sizeof(PyObject) + sizeof(Py_ssize_t));
    return spec;
  };
}

}  // namespace

TypeCell futopt_order{shape("FutOptOrder",
                            "(market_type, price_type, time_in_force, order_type, buy_sell, symbol, buy_sell2=None, "
                            "symbol2=None, lot=None, price=None, user_def=None)")};

}  // namespace vorel::py::shapes
