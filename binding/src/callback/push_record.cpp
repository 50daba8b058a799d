#include "callback/push_record.hpp"

namespace vorel::py {

// The order and fill record classes are not part of the module yet; until they are, the callable
// receives None in their place.
Ref push_record_into_py(const vorel::PushMessage&) { return Ref::none(); }

}  // namespace vorel::py
