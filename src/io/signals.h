// Ctrl-C, Ctrl-\ and fatal faults: the failure report written from the signal handler.
#pragma once

#include <string_view>

#include "io/output.h"

namespace zevranto {

// Where the handler tells of an interrupt or a fault.
struct InterruptReport {
  bool OnOutput = true;  // what the output holds, then the failure report
  bool LineOnStandardError = false;  // "zevranto: Control-C hit" and the like
};

// SIGPIPE and SIGXFSZ are ignored, so that a closed pipe or a file-size limit becomes a
// failed write. SIGINT and SIGQUIT end
// the process at once with the EControlC report; fatal faults end it the same way, with
// status 1. The module name is fixed here; output must outlive the run.
void InstallSignalHandlers(std::string_view moduleName, Output& output, InterruptReport report);

}  // namespace zevranto
