// What a login may be allowed to do; an API key names the ones it grants.
#pragma once

namespace vorel {

enum class Permission { StockTrading, StockAccounting, FutoptTrading, FutoptAccounting, MarketData };

const char* permission_name(Permission p);

}  // namespace vorel
