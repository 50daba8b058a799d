// The four futures/options symbol maps of a session, filled from the product lists after each login.
// Each map has its own mutex; a reader holds the session lock while it looks up.
//
//   future_txsy_by_symb  symb -> txsy            (convert_symbol, futures)
//   future_symb_by_txsy  txsy -> symb            (order symbols, futures)
//   option_txsy_by_symb  symb -> (txsy, multiplier)  (convert_symbol, options)
//   option_sptp_by_symb  symb -> strike divisor  (order symbols, options)
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "vorel/models/futopt/symbol_meta.hpp"

namespace vorel {

// A hash map with text keys behind its own mutex.
template <class V>
class SymbolMap {
 public:
  using Entries = std::unordered_map<std::string, V>;

  std::optional<V> find(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  void replace(Entries entries) {
    std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
  }
  void clear() { replace({}); }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  mutable std::mutex mutex_;
  Entries entries_;
};

// An options product: the gateway's code and its multiplier (the row's sptp, else 10).
struct OptionProduct {
  std::string txsy;
  std::int32_t multiplier = 10;
  bool operator==(const OptionProduct&) const = default;
};

struct SymbolMaps {
  SymbolMap<std::string> future_txsy_by_symb;
  SymbolMap<std::string> future_symb_by_txsy;
  SymbolMap<OptionProduct> option_txsy_by_symb;
  SymbolMap<std::int32_t> option_sptp_by_symb;
};

using SymbolRows = std::span<const models::futopt::FutOptSymbolMeta>;

// What the rows give, day list first then night list; the first row with a key wins.
struct FutureMapEntries {
  SymbolMap<std::string>::Entries txsy_by_symb;
  SymbolMap<std::string>::Entries symb_by_txsy;
};
struct OptionMapEntries {
  SymbolMap<OptionProduct>::Entries txsy_by_symb;
  SymbolMap<std::int32_t>::Entries sptp_by_symb;
};
FutureMapEntries future_map_entries(SymbolRows rows);
OptionMapEntries option_map_entries(SymbolRows rows);

}  // namespace vorel
