/*
 * Builds the Python method table of the FutoptAccounting class and makes its objects, following
 * the same pattern as Futopt. Four rows map Python names onto futopt account-query functions, and
 * some names differ from the functions they call: close_position_record calls get_inventory and
 * query_margin_equity calls get_equity. futopt_accounting_create_object installs the table once,
 * then wraps a share of the session core in a new handle.
 */
#include "futopt_accounting/futopt_accounting_class.hpp"

#include "py_model/account.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/futopt_accounts.hpp"
#include "py_model/method_docs.hpp"
#include "py_runtime/method_adapter.hpp"
#include "vorel/vorel_sdk/futopt/futopt_inventory.hpp"

namespace vorel::py {

// Lets the adapter reach the shared session core from a FutoptAccounting self.
template <>
struct Receiver<FutoptAccountingHandle> {
  static std::shared_ptr<SdkCore> core(PyObject* self) { return core_of<FutoptAccountingHandle>(self); }
};

namespace {

using docs::kAccountArg;

// No Style argument is passed, so every row uses method's default style. Unlike futopt_method, the
// doc here must always be given.
template <auto Fn>
MethodRow futopt_accounting_method(const char* name, std::vector<Arg> args, const MethodDoc& doc) {
  return method<FutoptAccountingHandle, Fn>("FutoptAccounting", name, std::move(args), doc_text(doc));
}

// Every row takes the account first. Only close_position_record also takes dates, and its end_date
// is documented as optional.
std::vector<MethodRow> futopt_accounting_methods() {
  return {
      futopt_accounting_method<futopt::get_equity>(
          "query_margin_equity", {"account"},
          {"Check account margin equity's amount",
           {kAccountArg},
           "A list contains one or more Equity objects",
           result_example("[Equity { date: \"2024/04/08\", branch_no: \"15000\", account: \"9974825\", "
                          "currency: \"TWD\", ... }]")}),
      futopt_accounting_method<futopt::get_inventory>(
          "close_position_record", {"account", "start_date", "end_date"},
          {"Check account closing position record",
           {kAccountArg, "start_date ( string ) : Query start date", "end_date ( string ) : Query end date (optional)"},
           "A list contains one or more CloseRecord objects",
           result_example("[CloseRecord { date: \"2024/04/10\", branch_no: \"15901\", account: \"1234567\", ... }]")}),
      futopt_accounting_method<futopt::query_hybrid_position>(
          "query_hybrid_position", {"account"},
          {"Check account position contain spread and single",
           {kAccountArg},
           "A list contains one or more HybridPosition objects",
           result_example("[HybridPosition { date: \"2024/04/08\", branch_no: \"15901\", account: \"1234567\", "
                          "is_spread: false, ... }]")}),
      futopt_accounting_method<futopt::query_single_position>(
          "query_single_position", {"account"},
          {"Check account position in single",
           {kAccountArg},
           "A list contains one or more Position objects",
           result_example("[Position { date: \"2024/04/08\", branch_no: \"15901\", account: \"1234567\", ... }]")}),
  };
}

}  // namespace

// The same once-only install as Futopt: the methods go on the type on the first call, and later
// calls only create objects.
Ref futopt_accounting_create_object(std::shared_ptr<SdkCore> core) {
  static bool installed = false;
  if (!installed) {
    install_methods(record_type<FutoptAccountingHandle>(), futopt_accounting_methods());
    installed = true;
  }
  return create_object(FutoptAccountingHandle{{std::move(core)}});
}

}  // namespace vorel::py
