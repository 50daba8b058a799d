// The step that every stock reply parser shares: find its part of the reply by JSON pointer.
#pragma once

#include "vorel/models/utils/reply_reader.hpp"

namespace vorel::models::stock {

using rec::value_at;

}  // namespace vorel::models::stock
