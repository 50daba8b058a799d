// Logging facade of the engine. Every record has a target: a module path, "client" or "notify";
// the dispatcher routes it to the dated files and standard output.
#pragma once

#include <string_view>

namespace vorel::log {

enum class Level { Trace, Debug, Info, Warn, Error };

// Targets used across the engine.
inline constexpr std::string_view kClient = "client";
inline constexpr std::string_view kNotify = "notify";

void write(Level level, std::string_view target, std::string_view message);

inline void trace(std::string_view target, std::string_view m) { write(Level::Trace, target, m); }
inline void debug(std::string_view target, std::string_view m) { write(Level::Debug, target, m); }
inline void info(std::string_view target, std::string_view m) { write(Level::Info, target, m); }
inline void warn(std::string_view target, std::string_view m) { write(Level::Warn, target, m); }
inline void error(std::string_view target, std::string_view m) { write(Level::Error, target, m); }

}  // namespace vorel::log
