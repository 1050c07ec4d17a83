#include "run/io_status.h"

#include "run/failure.h"

namespace zevranto {

void RaisePendingIoStatus(const TextInput& input, const Console& console) {
  if (input.Status != 0) {
    // Still open: the failure came from a read, and the run can name the line.
    LinePosition position = input.Fd >= 0 ? LinePosition::LineBeingRead : LinePosition::None;
    RaiseFailure(FailureClass::EInOutError, IoErrorMessage(input.Status), position);
  }
  RaiseFailure(FailureClass::EInOutError, IoErrorMessage(console.Status));
}

}  // namespace zevranto
