// Base of the record classes whose repr and str are the multi-line debug text. It names the binding's
// writer explicitly: the core records have one-line debug_text overloads of their own (for log lines)
// that an unqualified call would find first by argument-dependent lookup.
#pragma once

#include <string>

#include "py_runtime/record_class.hpp"

namespace vorel::py {

template <class R>
struct MultiLineText {
  static constexpr TextForm text_form = TextForm::Custom;
  static std::string text(const R& r) { return vorel::py::debug_text(r); }
};

}  // namespace vorel::py
