#include "accounting/accounting_class.hpp"

#include <deque>

#include "py_model/account.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/stock_holdings.hpp"
#include "py_model/stock_maintenance.hpp"
#include "py_model/stock_quotas.hpp"
#include "py_model/stock_settlement.hpp"
#include "vorel/vorel_sdk/stock/inventory.hpp"

namespace vorel::py {

namespace {

using Args = std::vector<PyObject*>;

// One query method taking the account (and for the settlement its range), run on the session core.
template <const ArgumentSpec& Spec, auto Operation>
PyObject* account_query(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    Args a = bind_arguments(Spec, args, kwargs);
    std::shared_ptr<SdkCore> core = core_of<AccountingHandle>(self);
    auto account = from_py_named<Account>(a[0], "account");
    if constexpr (requires(SdkCore& c, Account acc, std::string r) { Operation(c, std::move(acc), std::move(r)); }) {
      auto range = from_py_named<std::string>(a[1], "range");
      return result_into_py(
                 run_locked(core, [&](SdkCore& c) { return Operation(c, std::move(account), std::move(range)); }))
          .release();
    } else {
      return result_into_py(run_locked(core, [&](SdkCore& c) { return Operation(c, std::move(account)); })).release();
    }
  });
}

const ArgumentSpec kUnrealized{"Accounting", "unrealized_gains_and_loses", {"account"}, 1};
const ArgumentSpec kRealized{"Accounting", "realized_gains_and_loses", {"account"}, 1};
const ArgumentSpec kRealizedSummary{"Accounting", "realized_gains_and_loses_summary", {"account"}, 1};
const ArgumentSpec kSettlement{"Accounting", "query_settlement", {"account", "range"}, 2};
const ArgumentSpec kMaintenance{"Accounting", "maintenance", {"account"}, 1};
const ArgumentSpec kInventories{"Accounting", "inventories", {"account"}, 1};
const ArgumentSpec kBankRemain{"Accounting", "bank_remain", {"account"}, 1};

struct MethodEntry {
  const ArgumentSpec& spec;
  const char* doc;  // what follows the text signature
  PyCFunctionWithKeywords fn;
};

const MethodEntry kMethods[] = {
    {kUnrealized,
     "Check your unrealized gain and loss detail\n\nArgs:\n    account ( Account ) : Ordering account\n\nReturn:\n"
     "    A list contains one or more unrealizedData objects",
     account_query<kUnrealized, stock::unrealized_gains_and_loses>},
    {kRealized,
     "Check account realized gain and loss detail\n\nArgs:\n    account ( Account ) :  Ordering account\n\nReturn:\n"
     "    A list contains one or more Realized objects",
     account_query<kRealized, stock::realized_gains_and_loses>},
    {kRealizedSummary,
     "Check account realized gain and loss summary\n\nArgs:\n    account ( Account ) :  Ordering account\n\nReturn:\n"
     "    A list contains one or more realizedSummary objects",
     account_query<kRealizedSummary, stock::realized_gains_and_loses_summary>},
    {kSettlement,
     "Check account’s settlement amount\n\nArgs:\n    account ( Account ) : Ordering account\n"
     "    range ( string ) : Time range , valid value `0d` and `3d`\n\nReturn:\n"
     "    An object contains account settlement data",
     account_query<kSettlement, stock::query_settlement>},
    {kMaintenance,
     "Check account’s maintenance data\n\nArgs:\n\taccount ( Account ) :   Ordering account\n\nReturn:\n"
     "\tAn object contains account maintenance information and inventory maintenance data",
     account_query<kMaintenance, stock::maintenance>},
    {kInventories,
     "Check your inventories data and transactions record\n\nArgs:\n    account ( Account ) : Ordering account\n\n"
     "Return:\n    A list contains one or more inventory objects",
     account_query<kInventories, stock::inventories>},
    {kBankRemain,
     "Query bank remains balance\n\nArgs:\n    account ( Account ) : Ordering account\n\nReturn:\n"
     "    An object contains bank remains balance  data",
     account_query<kBankRemain, stock::bank_remain>},
};

}  // namespace

std::vector<PyMethodDef> RecordClass<AccountingHandle>::methods() {
  static std::deque<std::string> texts;
  std::vector<PyMethodDef> table;
  for (const MethodEntry& m : kMethods) {
    PyMethodDef def = method_def(m.spec, m.fn);
    def.ml_doc = texts.emplace_back(m.spec.method_doc() + m.doc).c_str();
    table.push_back(def);
  }
  return table;
}

Ref accounting_create_object(std::shared_ptr<SdkCore> core) {
  return create_object(AccountingHandle{{std::move(core)}});
}

}  // namespace vorel::py
