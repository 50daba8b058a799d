/*
 * Makes the Python type "Accounting" callable: it lists seven stock query functions as methods,
 * each with its Python argument names and a help text. The method table is put on the record type
 * the first time an Accounting object is made. After that, each object is an AccountingHandle that
 * carries the session core. The methods reach that core through the Receiver specialization below.
 */
#include "accounting/accounting_class.hpp"

#include "py_model/account.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/method_docs.hpp"
#include "py_model/stock_holdings.hpp"
#include "py_model/stock_maintenance.hpp"
#include "py_model/stock_quotas.hpp"
#include "py_model/stock_settlement.hpp"
#include "py_runtime/method_adapter.hpp"
#include "vorel/vorel_sdk/stock/inventory.hpp"

namespace vorel::py {

// Tells the method adapter how to find the session core behind an Accounting object. Every method
// row built here resolves its core through this.
template <>
struct Receiver<AccountingHandle> {
  static std::shared_ptr<SdkCore> core(PyObject* self) { return core_of<AccountingHandle>(self); }
};

namespace {

using docs::kAccountArg;

template <auto Fn>
MethodRow accounting_method(const char* name, std::vector<Arg> args, const MethodDoc& doc) {
  // Every row is filed under the type name "Accounting". The MethodDoc is turned into its final
  // help text here, once, while the table is built.
  return method<AccountingHandle, Fn>("Accounting", name, std::move(args), doc_text(doc));
}

// Each row pairs a Python method name with its argument names and a MethodDoc. The doc holds a
// summary, the argument lines, the return text and a result example. The "maintenance" row also
// passes "\t" as a fifth doc field.
std::vector<MethodRow> accounting_methods() {
  return {
      accounting_method<stock::unrealized_gains_and_loses>(
          "unrealized_gains_and_loses", {"account"},
          {"Check your unrealized gain and loss detail",
           {kAccountArg},
           "A list contains one or more unrealizedData objects",
           result_example("[UnrealizedData { date: \"2024/03/25\", branch_no: \"6460\", stock_no: \"2330\", ... }]")}),
      accounting_method<stock::realized_gains_and_loses>(
          "realized_gains_and_loses", {"account"},
          {"Check account realized gain and loss detail",
           {"account ( Account ) :  Ordering account"},
           "A list contains one or more Realized objects",
           result_example("[Realized { date: \"2024/03/25\", branch_no: \"6460\", stock_no: \"2330\", ... }]")}),
      accounting_method<stock::realized_gains_and_loses_summary>(
          "realized_gains_and_loses_summary", {"account"},
          {"Check account realized gain and loss summary",
           {"account ( Account ) :  Ordering account"},
           "A list contains one or more realizedSummary objects",
           result_example("[RealizedSummary { start_date: \"2024/03/25\", end_date: \"2024/03/25\", ... }]")}),
      accounting_method<stock::query_settlement>(
          "query_settlement", {"account", "range"},
          {"Check account’s settlement amount",
           {kAccountArg, "range ( string ) : Time range , valid value `0d` and `3d`"},
           "An object contains account settlement data",
           result_example("SettlementData { account: Account { ... }, details: [Settlement { ... }] }")}),
      accounting_method<stock::maintenance>(
          "maintenance", {"account"},
          {"Check account’s maintenance data",
           {"account ( Account ) :   Ordering account"},
           "An object contains account maintenance information and inventory maintenance data",
           result_example("MaintenanceData { maintenance_ratio: 0, ... }"),
           "\t"}),
      accounting_method<stock::inventories>(
          "inventories", {"account"},
          {"Check your inventories data and transactions record",
           {kAccountArg},
           "A list contains one or more inventory objects",
           result_example("[Inventory { date: \"2024/03/25\", account: \"1234567\", stock_no: \"2330\", ... }]")}),
      accounting_method<stock::bank_remain>(
          "bank_remain", {"account"},
          {"Query bank remains balance",
           {kAccountArg},
           "An object contains bank remains balance  data",
           result_example(
               "BankRemain { branch_no: \"6460\", account: \"1234567\", currency: \"TWD\", balance: 0, ... }")}),
  };
}

}  // namespace

Ref accounting_create_object(std::shared_ptr<SdkCore> core) {
  // The install runs only on the first call, because the flag is static. Later objects reuse the
  // method table already put on the record type.
  static bool installed = false;
  if (!installed) {
    install_methods(record_type<AccountingHandle>(), accounting_methods());
    installed = true;
  }
  // The core is moved into the handle's session base. Every object made here therefore shares the
  // core passed in, not a copy.
  return create_object(AccountingHandle{{std::move(core)}});
}

}  // namespace vorel::py
