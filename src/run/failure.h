// Named failures that end the run, and the report that tells the user about them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zevranto {

enum class FailureClass { EInOutError, EConvertError, EInvalidOp, EZeroDivide, EOverflow, EControlC, EOutOfMemory };

// Whether the failure arose from a line of a text file: the line last returned, or the
// line that was being read when the read failed.
enum class LinePosition { None, CurrentLine, LineBeingRead };

struct Failure {
  FailureClass Class = FailureClass::EInOutError;
  std::string Message;
  const void* Address = nullptr;
  LinePosition Position = LinePosition::None;
};

// Throws the failure; the address is the caller's code address.
[[noreturn]] void RaiseFailure(FailureClass failureClass, std::string message,
                               LinePosition position = LinePosition::None);

std::string_view FailureClassName(FailureClass failureClass);

// The message of an EInOutError for an errno.
std::string IoErrorMessage(int error);

constexpr std::size_t kAddressDigits = 16;
// Writes the address as 16 upper-case hexadecimal digits; async-signal-safe.
void FormatAddress(std::uintptr_t address, char (&digits)[kAddressDigits]);

// The text of the failure report: the exception line, the optional source line
// ("File: %s Line#: %d") and the message, lines ended by CR LF, the last one not.
std::string FailureReportText(const Failure& failure, std::string_view moduleName, std::string_view fileName,
                              std::int64_t lineNumber);

}  // namespace zevranto
