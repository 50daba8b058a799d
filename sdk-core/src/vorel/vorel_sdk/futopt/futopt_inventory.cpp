/*
 * Four futures/options account look-ups, each a Query table entry that an exported function calls
 * with the caller's account. Every entry uses its own entry label, the shared entry line, the
 * FutoptAccounting permission, its own waiting service and its own reply parser. Each entry builds
 * its body through a command helper for the FutOpt market. Only the inventory query carries
 * arguments: the start date and the optional end date, which are handed to the command and moved
 * into the request body.
 */
#include "vorel/vorel_sdk/futopt/futopt_inventory.hpp"

#include "vorel/methods/futopt_query_bodies.hpp"
#include "vorel/vorel_sdk/operation.hpp"

namespace vorel::futopt {

namespace {

namespace mf = models::futopt;
namespace bodies = methods::futopt;

// The entry line names only the operation; it is written once the account and permission passed.
constexpr EntryLine kEntryLine{log::Level::Debug, "sdk_core::vorel::vorel_sdk::futopt::futopt_inventory", true};

using operation::named_entry;
using operation::plain_command;
using operation::read_with;

// Entry labels are named arrays with static storage so that named_entry can take them as template
// arguments, which a string literal cannot be.
constexpr char kEquityEntry[] = "[get_equity]";
constexpr char kInventoryEntry[] = "[get_inventory]";
constexpr char kHybridEntry[] = "[query_hybrid_position]";
constexpr char kSingleEntry[] = "[query_single_position]";

using EquityList = std::vector<mf::Equity>;
using CloseList = std::vector<mf::CloseRecord>;
using HybridList = std::vector<mf::HybridPosition>;
using SingleList = std::vector<mf::Position>;

const Query<bodies::EquityRequest, EquityList> kEquity{
    .entry = named_entry<kEquityEntry>,
    .entry_line = kEntryLine,
    .permission = Permission::FutoptAccounting,
    .service = WaitingService::Equity,
    .command = plain_command<bodies::EquityRequest, bodies::new_equity_request, Market::FutOpt>,
    .elapsed = "[get equity]: ",
    .read = read_with<EquityList, mf::parse_equity_response>,
    .market = Market::FutOpt,
};

// The two extra type arguments are the start and end dates, given in that order to both the entry
// label builder and the command.
const Query<bodies::InventoryRequest, CloseList, std::string, std::optional<std::string>> kInventory{
    .entry = named_entry<kInventoryEntry, std::string, std::optional<std::string>>,
    .entry_line = kEntryLine,
    .permission = Permission::FutoptAccounting,
    .service = WaitingService::FutoptInventory,
    .command = [](SdkCore& core, const Account& a, std::string& start,
                  std::optional<std::string>& end) -> Result<Command<bodies::InventoryRequest>> {
      // The command gets the dates by non-const reference and moves them into the request body
      // instead of copying them.
      return account_command(core, a, bodies::new_inventory_request(std::move(start), std::move(end)), Market::FutOpt);
    },
    .elapsed = "[get inventory]: ",
    .read = read_with<CloseList, mf::parse_close_record_response>,
    .market = Market::FutOpt,
};

const Query<bodies::HybridPositionRequest, HybridList> kHybridPosition{
    .entry = named_entry<kHybridEntry>,
    .entry_line = kEntryLine,
    .permission = Permission::FutoptAccounting,
    .service = WaitingService::HybridPosition,
    .command = plain_command<bodies::HybridPositionRequest, bodies::new_hybrid_position_request, Market::FutOpt>,
    .elapsed = "[query_hybrid_position]: ",
    .read = read_with<HybridList, mf::parse_hybrid_position_response>,
    .market = Market::FutOpt,
};

const Query<bodies::SinglePositionRequest, SingleList> kSinglePosition{
    .entry = named_entry<kSingleEntry>,
    .entry_line = kEntryLine,
    .permission = Permission::FutoptAccounting,
    .service = WaitingService::SinglePosition,
    .command = plain_command<bodies::SinglePositionRequest, bodies::new_single_position_request, Market::FutOpt>,
    .elapsed = "[query_single_position]: ",
    .read = read_with<SingleList, mf::parse_single_position_response>,
    .market = Market::FutOpt,
};

}  // namespace

// Each wrapper only moves its arguments into the matching table entry; the permission, service,
// elapsed label and parser all come from that entry.
Result<EquityList> get_equity(SdkCore& core, Account account) { return kEquity(core, std::move(account)); }

Result<CloseList> get_inventory(SdkCore& core, Account account, std::string start_date,
                                std::optional<std::string> end_date) {
  return kInventory(core, std::move(account), std::move(start_date), std::move(end_date));
}

Result<HybridList> query_hybrid_position(SdkCore& core, Account account) {
  return kHybridPosition(core, std::move(account));
}

Result<SingleList> query_single_position(SdkCore& core, Account account) {
  return kSinglePosition(core, std::move(account));
}

}  // namespace vorel::futopt
