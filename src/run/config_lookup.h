// Finding the connection log through the dialer's isdn.cfg.
#pragma once

#include <string>

#include "run/console.h"
#include "run/text_input.h"

namespace zevranto {

// Reads isdn.cfg in the current directory and sets logFileName to the value of its first
// LogFile entry. On failure prints the error lines and returns false; either way the
// file is closed. A failed read or write raises EInOutError.
bool FindLogFileName(TextInput& input, Console& console, std::string& logFileName);

}  // namespace zevranto
