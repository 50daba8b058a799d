// Logging facade of the engine. Every record has a target: a module path, "client" or "notify";
// the dispatcher routes it to the dated files and standard output.
#pragma once

#include <string_view>

namespace vorel::log {

enum class Level { Trace, Debug, Info, Warn, Error };

// Targets used across the engine.
inline constexpr std::string_view kClient = "client";
inline constexpr std::string_view kNotify = "notify";

// Installs the process-wide dispatcher: files under "./log" (created 0700, files 0600) and standard
// output, dropping records below `base`. Returns false when "./log" cannot be made or a dispatcher is
// installed already, which then stays in force. Records written before the first call are dropped.
bool setup_logger(Level base = Level::Debug);

// Never throws; a record that cannot be written is lost.
void write(Level level, std::string_view target, std::string_view message);

inline void trace(std::string_view target, std::string_view m) { write(Level::Trace, target, m); }
inline void debug(std::string_view target, std::string_view m) { write(Level::Debug, target, m); }
inline void info(std::string_view target, std::string_view m) { write(Level::Info, target, m); }
inline void warn(std::string_view target, std::string_view m) { write(Level::Warn, target, m); }
inline void error(std::string_view target, std::string_view m) { write(Level::Error, target, m); }

}  // namespace vorel::log
