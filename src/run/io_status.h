// The one place where a failed read of a text file or a failed write to standard output
// ends the run.
#pragma once

#include "run/console.h"
#include "run/text_input.h"

namespace zevranto {

[[noreturn]] void RaisePendingIoStatus(const TextInput& input, const Console& console);

// Raises EInOutError when the input or the console holds a failure.
inline void CheckIoStatus(const TextInput& input, const Console& console) {
  if (input.Status != 0 || console.Status != 0) RaisePendingIoStatus(input, console);
}

}  // namespace zevranto
