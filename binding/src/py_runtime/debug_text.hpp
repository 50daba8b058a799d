// How the record classes lay out their repr and str. The texts themselves are built by the core's
// Python-free builders (vorel/models/utils/text_form.hpp), the same ones the log lines use.
#pragma once

#include "vorel/models/utils/text_form.hpp"

namespace vorel::py {

// How a record prints its optional fields: "Some(...)" around a present value, or the value bare.
enum class OptionalStyle { Wrapped, Bare };

struct TextStyle {
  bool single_line = false;  // the one-line form, used for records nested in a bare optional
  OptionalStyle optionals = OptionalStyle::Bare;
};

}  // namespace vorel::py
