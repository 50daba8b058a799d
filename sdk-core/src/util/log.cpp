#include "util/log.hpp"

namespace vorel::log {

// Placeholder sink until the dispatcher lands: records are dropped.
void write(Level, std::string_view, std::string_view) {}

}  // namespace vorel::log
