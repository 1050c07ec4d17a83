// Finding the connection log through the dialer's isdn.cfg.
#pragma once

#include <string>

#include "io/line_reader.h"

namespace zevranto {

enum class LookupError { None, NoConfigFile, NoLogFileEntry };

struct LogLookup {
  std::string LogFileName;  // never empty when Error is None
  LookupError Error = LookupError::None;
  int OpenError = 0;  // with NoConfigFile: the errno of the failed open
};

// Reads the configuration file at configPath with the reader and returns the value of its
// first LogFile entry, or why there is none. The file is closed on every way out; a failed
// read raises EInOutError.
LogLookup FindLogFileName(LineReader& reader, const std::string& configPath);

// Why the lookup found no log, as its line on standard error tells it.
std::string LookupErrorText(const LogLookup& lookup, const std::string& configPath);

}  // namespace zevranto
