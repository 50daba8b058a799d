// How the record classes lay out their repr and str. The texts themselves are built by the core's
// Python-free record texts (vorel/models/utils/record.hpp), the same ones the log lines use.
#pragma once

#include "vorel/models/utils/record.hpp"

namespace vorel::py {

// How a record prints its optional fields: "Some(...)" around a present value, or the value bare.
using OptionalStyle = rec::Optionals;

// single_line: the one-line form, used for records nested in a bare optional.
using TextStyle = rec::Style;

}  // namespace vorel::py
