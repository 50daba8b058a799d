// Logging facade of the engine. Every record has a target: a module path, "client" or "notify";
// the dispatcher routes it to the dated files and standard output.
#pragma once

#include <string_view>

namespace vorel::log {

enum class Level { Trace, Debug, Info, Warn, Error };

// Targets used across the engine.
inline constexpr std::string_view kClient = "client";
inline constexpr std::string_view kNotify = "notify";

// Installs the process-wide dispatcher: files under "./log" (created 0700, files 0600, never written
// through a link) and standard output, dropping records below `base`. Returns false when "./log"
// cannot be made or a dispatcher is installed already, which then stays in force. Records written
// before the first call are dropped.
bool setup_logger(Level base = Level::Debug);

// Never throws; a record that cannot be written is lost. The record is stamped with the time of the
// call and queued; a writer thread formats and writes the records in the order of the calls. When the
// writer is more than 64 MiB of text behind, the caller waits for it rather than drop a record. What is
// queued is written at the latest when the process exits normally; a forked child writes its own
// records on the calling thread.
void write(Level level, std::string_view target, std::string_view message);

// `prefix` followed by the JSON text with its secrets masked (as mask_secrets does); the masking is
// done by the writer, off the caller's path.
void write_masked(Level level, std::string_view target, std::string_view prefix, std::string_view json_text);

// True when a record of `level` is written: lets a caller skip building a text nobody reads.
bool enabled(Level level);

// Waits until every record queued so far is written.
void flush();

inline void trace(std::string_view target, std::string_view m) { write(Level::Trace, target, m); }
inline void debug(std::string_view target, std::string_view m) { write(Level::Debug, target, m); }
inline void info(std::string_view target, std::string_view m) { write(Level::Info, target, m); }
inline void warn(std::string_view target, std::string_view m) { write(Level::Warn, target, m); }
inline void error(std::string_view target, std::string_view m) { write(Level::Error, target, m); }

}  // namespace vorel::log
