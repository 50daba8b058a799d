// class CoreSDK:
//     def __init__(self, pong_inteval=None, missed_count=None, url=None): ...   # connects at once
//     def login(self, personal_id, pass, cert_path, cert_pass=None) -> CustomReturnType: ...
//     def apikey_login(self, personal_id, api_key, cert_path, cert_pass=None) -> CustomReturnType: ...
//     def apikey_dma_login(self, personal_id, api_key) -> CustomReturnType: ...
//     def dma_login(self, personal_id, pass) -> CustomReturnType: ...
//     def logout(self) -> bool: ...
//     def exchange_realtime_token(self) -> str: ...           # ValueError on failure
//     def recover_event_data(self) -> CustomReturnType: ...
//     def set_on_order(self, callback) ... set_on_event(self, callback): ...
#include "core_sdk/core_sdk.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "accounting/accounting_class.hpp"
#include "callback/callback_slots.hpp"
#include "callback/callback_thread.hpp"
#include "core_sdk/recover_class.hpp"
#include "core_sdk/session_calls.hpp"
#include "futopt/futopt_class.hpp"
#include "futopt_accounting/futopt_accounting_class.hpp"
#include "py_model/account.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_runtime/arguments.hpp"
#include "py_runtime/convert.hpp"
#include "py_runtime/errors.hpp"
#include "py_runtime/instance.hpp"
#include "py_runtime/interpreter_lock.hpp"
#include "py_runtime/method_adapter.hpp"
#include "stock/stock_class.hpp"
#include "util/log.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::py {

namespace {

constexpr const char* kDefaultUrl = "wss://tasp.vorel.com.tw/TASP/XCPXWS";

struct CoreSdkRecord {
  std::shared_ptr<vorel::SdkCore> core;
  std::shared_ptr<CallbackSlots> callbacks;
  std::unique_ptr<CallbackThread> callback_thread;
};

using CoreInstance = Instance<CoreSdkRecord>;

// The record of a CoreSDK (or subclass) instance; TypeError for anything else.
const CoreSdkRecord& record_of(PyObject* self) {
  PyTypeObject* type = core_sdk_class.get_or_fail();
  if (!PyObject_TypeCheck(self, type)) raise(PyExc_TypeError, "descriptor requires a 'CoreSDK' object");
  return instance_of<CoreSdkRecord>(self)->record;
}

}  // namespace

template <>
struct Receiver<CoreSdkRecord> {
  static std::shared_ptr<vorel::SdkCore> core(PyObject* self) { return record_of(self).core; }
  static const CoreSdkRecord& record(PyObject* self) { return record_of(self); }
};

namespace {

PyObject* core_sdk_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const ArgumentSpec spec{"CoreSDK", "__new__", {"pong_inteval", "missed_count", "url"}, 0};
    auto bound = bind_arguments(spec, args, kwargs);
    auto pong = from_py_named<std::optional<std::uint64_t>>(bound[0], "pong_inteval");
    auto missed = from_py_named<std::optional<std::int64_t>>(bound[1], "missed_count");
    auto url = from_py_named<std::optional<std::string>>(bound[2], "url");

    vorel::log::setup_logger(vorel::log::Level::Debug);
    auto [sender, receiver] = make_channel<CallbackItem>();
    auto line = std::make_shared<IdleLine>();
    auto sink = std::make_shared<ChannelSink>(sender, line);
    // The connect yields to Ctrl-C as a call's wait does.
    auto core = run_released(
        [&] { return vorel::SdkCore::create(VOREL_VERSION, url.value_or(kDefaultUrl), sink, pong, missed); });
    if (!core) raise(PyExc_ValueError, core.error().text());

    CoreSdkRecord record;
    record.core = std::move(core.value());
    record.callbacks = std::make_shared<CallbackSlots>();
    record.callback_thread = CallbackThread::start(std::move(receiver), sender, record.callbacks, line);
    try {
      return new_instance(type, std::move(record)).release();
    } catch (...) {
      if (record.callback_thread) record.callback_thread->stop();
      throw;
    }
  });
}

// The end of a CoreSDK never waits on a callable. When it held the last reference to its session, the
// session ends here and the callback thread delivers what it holds and then that ending's final
// disconnect event; when a service object keeps the session alive, the thread delivers what was
// received until now. Either way it then ends by itself.
void core_sdk_dealloc(PyObject* self) {
  CalledFromPython entered;
  PyObject_GC_UnTrack(self);
  auto& record = instance_of<CoreSdkRecord>(self)->record;
  auto core = std::move(record.core);
  auto thread = std::move(record.callback_thread);
  if (thread && core.use_count() != 1) thread->finish();
  // Dropping the session core starts the stop and returns at once; the line drains in the background.
  without_gil([&] { core.reset(); });
  thread.reset();
  dealloc_instance<CoreSdkRecord>(self);
}

// The callables may refer back to their CoreSDK (bound methods of an object that keeps it).
int core_sdk_traverse(PyObject* self, visitproc visit, void* arg) {
  CalledFromPython entered;
  Py_VISIT(reinterpret_cast<PyObject*>(Py_TYPE(self)));
  const auto& record = instance_of<CoreSdkRecord>(self)->record;
  return record.callbacks ? record.callbacks->traverse(visit, arg) : 0;
}

int core_sdk_clear(PyObject* self) {
  CalledFromPython entered;
  auto& record = instance_of<CoreSdkRecord>(self)->record;
  if (record.callbacks) record.callbacks->clear();
  return 0;
}

// ---- session methods ----

template <auto Fn, Returns Style = Returns::Custom>
MethodRow session_method(const char* name, std::vector<Arg> params, std::string doc = {}) {
  return py::method<CoreSdkRecord, Fn, Style>("CoreSDK", name, std::move(params), std::move(doc));
}

// ---- callback setters ----

template <std::size_t Slot>
void set_callback(const CoreSdkRecord& record, PyObject* callback) {
  record.callbacks->set(Slot, callback);
}

// One setter per push route, named by the route, then the session events' setter.
std::vector<MethodRow> callback_setters() {
  return []<std::size_t... Slot>(std::index_sequence<Slot...>) {
    return std::vector<MethodRow>{
        session_method<set_callback<Slot>, Returns::None>(kPushRoutes[Slot].setter.data(), {"callback"})...,
        session_method<set_callback<kEventSlot>, Returns::None>("set_on_event", {"callback"})};
  }
  (std::make_index_sequence<kPushKindCount>{});
}

constexpr const char* kLoginDoc =
    "Login Vorel Qon with Your Account\n\nArgs:\npersonal_id( string ) : Your vorel account ID.\n"
    "password ( string ) : Your vorel account password\n"
    "cert_path ( string ) : Your certification path where you store\n"
    "cert_pass ( string ) : Your certification password\n\nReturns:\n"
    "A object  having account information ( if it  have multiple account, it will return multiple account)\n\n"
    "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [Account {\n"
    "    name: \"王小明\",\n    branch_no: \"6460\",\n    account: \"1234567\",\n    account_type: \"stock\",\n"
    "}, Account {\n    name: \"王小明\",\n    branch_no: \"6460\",\n    account: \"7654321\",\n"
    "    account_type: \"stock\",\n}]\n}";

constexpr const char* kApikeyLoginDoc =
    "API Key login (normal mode with certificate)\n\nArgs:\n    personal_id: User ID (身份證號)\n"
    "    api_key: API Key string\n    cert_path: Path to certificate file\n"
    "    cert_pass: Optional certificate password (defaults to personal_id)\n\nReturns:\n"
    "    CustomReturnType with list of Account objects";

constexpr const char* kApikeyDmaLoginDoc =
    "API Key login (DMA mode without certificate)\n\nArgs:\n    personal_id: User ID (身份證號)\n"
    "    api_key: API Key string\n\nReturns:\n    CustomReturnType with list of Account objects";

// Every read makes a new object sharing the one session core.
PyObject* get_stock(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&] { return stock_create_object(record_of(self).core).release(); });
}
PyObject* get_futopt(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&] { return futopt_create_object(record_of(self).core).release(); });
}
PyObject* get_accounting(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&] { return accounting_create_object(record_of(self).core).release(); });
}
PyObject* get_futopt_accounting(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&] { return futopt_accounting_create_object(record_of(self).core).release(); });
}

}  // namespace

TypeCell core_sdk_class{[] {
  ClassSpec spec;
  spec.name = "CoreSDK";
  spec.text_signature = "(pong_inteval=None, missed_count=None, url=None)";
  spec.subclassable = true;
  spec.basicsize = static_cast<int>(sizeof(CoreInstance));
  spec.extra_flags = Py_TPFLAGS_HAVE_GC;
  spec.slots = {{Py_tp_new, reinterpret_cast<void*>(core_sdk_new)},
                {Py_tp_dealloc, reinterpret_cast<void*>(core_sdk_dealloc)},
                {Py_tp_traverse, reinterpret_cast<void*>(core_sdk_traverse)},
                {Py_tp_clear, reinterpret_cast<void*>(core_sdk_clear)}};
  std::vector<MethodRow> rows = {
      session_method<session_login>("login", {"personal_id", "pass", "cert_path", "cert_pass"}, kLoginDoc),
      session_method<session_dma_login>("dma_login", {"personal_id", "pass"}),
      session_method<session_apikey_login>("apikey_login", {"personal_id", "api_key", "cert_path", "cert_pass"},
                                           kApikeyLoginDoc),
      session_method<session_apikey_dma_login>("apikey_dma_login", {"personal_id", "api_key"}, kApikeyDmaLoginDoc),
      session_method<session_logout, Returns::Plain>("logout", {}),
      session_method<session_exchange_realtime_token, Returns::ValueOrRaise>("exchange_realtime_token", {}),
      session_method<session_recover_event_data>("recover_event_data", {}),
  };
  for (MethodRow& row : callback_setters()) rows.push_back(std::move(row));
  spec.methods = method_defs(rows);
  spec.getset = {
      PyGetSetDef{"stock", get_stock, nullptr, nullptr, nullptr},
      PyGetSetDef{"accounting", get_accounting, nullptr, nullptr, nullptr},
      PyGetSetDef{"futopt", get_futopt, nullptr,
                  "Future / Option trading function\nFunction include : place_order() ,  modify_price(), "
                  "cancel_order() …etc",
                  nullptr},
      PyGetSetDef{"futopt_accounting", get_futopt_accounting, nullptr,
                  "Future / Option account data query\nFunction include : query_hybrid_position(), "
                  "query_single_position(), close_record(), query_margin_equity()",
                  nullptr},
  };
  return spec;
}};

}  // namespace vorel::py
