/*
 * Turns an error into a thrown Failure and, once it is caught, into the text shown to the user.
 * RaiseFailure records class, message, code address and line position; FailureReportText later
 * joins them with the module, file and line that the catching side supplies.
 */
#include "run/failure.h"

#include <cerrno>

namespace zevranto {

// Must stay out of line: __builtin_return_address(0) then gives the place in the caller that
// raised the failure, while inlining would yield the caller's own return address.
[[noreturn]] __attribute__((noinline)) void RaiseFailure(FailureClass failureClass, std::string message,
                                                         LinePosition position) {
  throw Failure{failureClass, std::move(message), __builtin_return_address(0), position};
}

std::string_view FailureClassName(FailureClass failureClass) {
  switch (failureClass) {
    case FailureClass::EInOutError: return "EInOutError";
    case FailureClass::EConvertError: return "EConvertError";
    case FailureClass::EInvalidOp: return "EInvalidOp";
    case FailureClass::EZeroDivide: return "EZeroDivide";
    case FailureClass::EOverflow: return "EOverflow";
    case FailureClass::EControlC: return "EControlC";
    case FailureClass::EOutOfMemory: return "EOutOfMemory";
  }
  return "Exception";
}

std::string IoErrorMessage(int error) {
  switch (error) {
    case ENOENT: return "File not found";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR: return "File access denied";
    case ENOSPC: return "Disk full";
    default: return "I/O error " + std::to_string(error);
  }
}

void FormatAddress(std::uintptr_t address, char (&digits)[kAddressDigits]) {
  constexpr char kHex[] = "0123456789ABCDEF";
  // Fills from the last digit back, four bits at a time, so leading zeros come by themselves:
  // 0x4A2 ends in 4A2 after thirteen zeros.
  for (std::size_t i = kAddressDigits; i-- > 0; address >>= 4) digits[i] = kHex[address & 0xF];
}

std::string FailureReportText(const Failure& failure, std::string_view moduleName, std::string_view fileName,
                              std::int64_t lineNumber) {
  char address[kAddressDigits];
  FormatAddress(reinterpret_cast<std::uintptr_t>(failure.Address), address);
  std::string text = "Exception ";
  text += FailureClassName(failure.Class);
  text += " in module ";
  text += moduleName;
  text += " at ";
  text.append(address, kAddressDigits);
  text += ".\r\n";
  if (failure.Position != LinePosition::None) {
    text += "File: ";
    text += fileName;
    text += " Line#: ";
    text += std::to_string(lineNumber);
    text += "\r\n";
  }
  text += failure.Message;
  // An empty message gets no full stop, and one that ends in a full stop gets no second.
  if (!failure.Message.empty() && failure.Message.back() != '.') text += '.';
  return text;
}

}  // namespace zevranto
