// The one place where a failed read of a text file or a failed write to standard output
// ends the run.
#pragma once

#include "run/console.h"
#include "run/text_input.h"

namespace zevranto {

// Raises EInOutError when the input or the console holds a failure.
void CheckIoStatus(const TextInput& input, const Console& console);

}  // namespace zevranto
