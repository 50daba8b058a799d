#include "callback/push_record.hpp"

#include "py_runtime/convert.hpp"
#include "stock/stock_push.hpp"

namespace vorel::py {

std::optional<std::pair<Ref, Ref>> push_args_into_py(const vorel::PushMessage& push) {
  switch (push.kind) {
    case PushKind::OnOrder:
    case PushKind::OnOrderChanged:
    case PushKind::OnFilled:
      return stock_push_into_py(push);
    default:
      // The futures/options record classes are not part of the module yet: None in their place.
      return std::pair<Ref, Ref>{to_py(push.message), Ref::none()};
  }
}

void note_undelivered_push(const vorel::PushMessage& push) {
  switch (push.kind) {
    case PushKind::OnOrder:
    case PushKind::OnOrderChanged:
    case PushKind::OnFilled:
      stock_push_decodes(push);
      return;
    default:
      return;
  }
}

}  // namespace vorel::py
