// The error vocabulary of the engine: every failure is a value, and its display text is the only thing
// a Python user ever sees of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vorel {

enum class Permission { StockTrading, StockAccounting, FutoptTrading, FutoptAccounting, MarketData };

const char* permission_name(Permission p);

struct CertError {
  enum class Kind {
    CertFileOpenFail,  // text: the system's description of the open failure
    CertFileReadError,
    KeyError,
    PasswordError,
    PrivateKeyGenerateError,
    CertExpiredError,  // text: the expiry date (never displayed)
    SubjectNotMatchError,
  };
  Kind kind;
  std::string text;

  std::string display() const;
  std::string debug() const;
};

struct DmaError {
  enum class Kind {
    FileOpenFail,  // text: the settings path
    DmaFileReadError,
    SubjectNotMatchError,
  };
  Kind kind;
  std::string text;

  std::string display() const;
  std::string debug() const;
};

struct OrderCheckError {
  enum class Kind {
    ParamError,  // text
    DateFormatError,
    DateRangeError,
    PriceFormatError,                // text
    QuantityLessThan1Error,          // int_value
    OddQuantityGreaterThan999Error,  // int_value
    QuantityUnitError,               // int_value
    QuantityExceedMax,               // int_value
    NoPriceError,
    HavePriceError,
    ModifyPricePriceFlagMarketChangeToOtherError,
    ModifyPricePriceFlagOtherChangeToMarketError,
    ModifyPriceParamError,
    UnsupportedUndefinedError,
    FieldEmptyError,          // text: the field name (never displayed)
    BatchOrderLengthTooLong,  // uint_value
    NightOrderNotSupportTimeConditionError,
  };
  Kind kind;
  std::string text;
  std::int64_t int_value = 0;
  std::uint64_t uint_value = 0;

  static OrderCheckError of(Kind k) { return {k, {}, 0, 0}; }
  static OrderCheckError with_text(Kind k, std::string t) { return {k, std::move(t), 0, 0}; }
  static OrderCheckError with_int(Kind k, std::int64_t v) { return {k, {}, v, 0}; }
  static OrderCheckError with_uint(Kind k, std::uint64_t v) { return {k, {}, 0, v}; }

  std::string display() const;
  std::string debug() const;
};

struct ContractError {
  enum class Kind {
    DateFormatError,
    DateOutOfRangeError,  // text: name, range: range
    OrderTypeNotMatchForContractError,
    FutOptOrderTypeNotMatchForContractError,
    PriceTypeNotMatchForContractError,
    FutOptPriceTypeNotMatchForContractError,
    MultiConditionSymbolError,
    NotSupportSpreadOrderError,
    NeedTPSLOrderTypeError,
    FutOptTPSLOrderTypeError,
    WrongTPSLPriceType,
    WrongTPSLPrice,
    WrongTPSLTrigger,
    PriceFormatError,  // text
    UnsupportedUndefinedError,
    TPSLBothNullError,
  };
  Kind kind;
  std::string text;
  std::string range;

  static ContractError of(Kind k) { return {k, {}, {}}; }

  std::string display() const;
  std::string debug() const;
};

struct FutOptSymbolError {
  enum class Kind {
    OptYearError,  // text
    SymbolLengthError,
    OptMonthError,
    SymbolNameError,
    ExpiryDateFormatError,
    ExpiryDateError,
    OptWeekCodeError,  // text
  };
  Kind kind;
  std::string text;

  std::string display() const;
  std::string debug() const;
};

struct SdkError {
  enum class Kind {
    AccountTypeError,
    ConfigUrlError,
    EmptyTargetResponseError,
    EmptyDataError,
    ResponseParseError,
    ResponseFormatError,
    ResponseError,
    ResponseProtocalError,
    LoginError2,
    LoginError,
    NotLoginError,
    NoTradeAccountError,
    NoDmaIpError,
    TwoFactorLoginError,
    RealtimeError,
    CertError,
    OrderCheckError,
    DmaError,
    ContractError,
    MaintenanceDataFormatError,
    CanNotModifyError,
    PermissionDenied,
    InvalidScopeFormat,
    OtherError,
  };
  using Nested =
      std::variant<std::monostate, vorel::CertError, vorel::OrderCheckError, vorel::DmaError, vorel::ContractError>;

  Kind kind;
  std::string err;
  std::optional<std::string> call_id;
  Permission required = Permission::StockTrading;
  Nested nested;

  static SdkError of(Kind k) { return SdkError{k, {}, std::nullopt, Permission::StockTrading, {}}; }
  static SdkError with_err(Kind k, std::string e) {
    return SdkError{k, std::move(e), std::nullopt, Permission::StockTrading, {}};
  }
  static SdkError parse_error(std::string e, std::optional<std::string> call_id) {
    return SdkError{Kind::ResponseParseError, std::move(e), std::move(call_id), Permission::StockTrading, {}};
  }
  static SdkError protocol_error(std::string call_id) {
    return SdkError{Kind::ResponseProtocalError, {}, std::move(call_id), Permission::StockTrading, {}};
  }
  static SdkError permission_denied(Permission p) { return SdkError{Kind::PermissionDenied, {}, std::nullopt, p, {}}; }
  static SdkError wrap(vorel::CertError e) { return SdkError{Kind::CertError, {}, std::nullopt, {}, std::move(e)}; }
  static SdkError wrap(vorel::OrderCheckError e) {
    return SdkError{Kind::OrderCheckError, {}, std::nullopt, {}, std::move(e)};
  }
  static SdkError wrap(vorel::DmaError e) { return SdkError{Kind::DmaError, {}, std::nullopt, {}, std::move(e)}; }
  static SdkError wrap(vorel::ContractError e) {
    return SdkError{Kind::ContractError, {}, std::nullopt, {}, std::move(e)};
  }

  std::string display() const;
  std::string debug() const;
};

// The error half of every internal operation's result: whatever has a display text.
class Error {
 public:
  // Where a plain message came from; the text is all that matters to the user.
  enum class Source { Message, Json, Io, Https };
  struct Plain {
    Source source;
    std::string text;
  };
  using Held = std::variant<SdkError, CertError, OrderCheckError, DmaError, ContractError, FutOptSymbolError, Plain>;

  Error(SdkError e) : held_(std::move(e)) {}
  Error(CertError e) : held_(std::move(e)) {}
  Error(OrderCheckError e) : held_(std::move(e)) {}
  Error(DmaError e) : held_(std::move(e)) {}
  Error(ContractError e) : held_(std::move(e)) {}
  Error(FutOptSymbolError e) : held_(std::move(e)) {}

  static Error message(std::string text) { return Error(Plain{Source::Message, std::move(text)}); }
  static Error json(std::string text) { return Error(Plain{Source::Json, std::move(text)}); }
  static Error io(std::string text) { return Error(Plain{Source::Io, std::move(text)}); }
  static Error https(std::string text) { return Error(Plain{Source::Https, std::move(text)}); }

  std::string text() const;
  std::string debug() const;
  const SdkError* sdk_error() const { return std::get_if<SdkError>(&held_); }
  bool is_json() const {
    auto* p = std::get_if<Plain>(&held_);
    return p && p->source == Source::Json;
  }
  const Held& held() const { return held_; }

 private:
  explicit Error(Plain p) : held_(std::move(p)) {}
  Held held_;
};

SdkError into_sdk_error(const Error& e);

// Mapping helpers used by the operations.
Error to_login_error2(const Error& e);
Error json_error_to_login_error(const Error& e);
Error empty_response_error();
Error sdk_error_as_message(const SdkError& e);
Error json_error_to_parse_error(const Error& e);

// A value or an Error; a small stand-in for std::expected.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T v) : v_(std::in_place_index<0>, std::move(v)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}
  Result(SdkError e) : v_(std::in_place_index<1>, Error(std::move(e))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error e) : e_(std::move(e)) {}
  Result(SdkError e) : e_(Error(std::move(e))) {}

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const& { return *e_; }
  Error&& error() && { return std::move(*e_); }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace vorel
