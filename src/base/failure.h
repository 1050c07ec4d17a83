// Named failures that end the run, and the report that tells the user about them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zevranto {

enum class FailureClass { EInOutError, EConvertError, EInvalidOp, EZeroDivide, EOverflow, EControlC, EOutOfMemory };

struct Failure {
  FailureClass Class = FailureClass::EInOutError;
  std::string Message;
  const void* Address = nullptr;
  std::string File;  // the text file it arose in, or empty
  std::int64_t Line = 0;  // the line of File it arose from; 0 when it is not tied to a line
  // The part of Message taken from the log (a field's text), which standard error shows
  // quoted and cut.
  std::size_t QuotedFrom = 0;
  std::size_t QuotedLength = 0;
  int Error = 0;  // the system's error number of an EInOutError for one, or 0

  // Ties the failure to a line of a text file.
  void At(std::string_view file, std::int64_t line) {
    File.assign(file);
    Line = line;
  }
};

// Throws the failure, with the errno of the call that failed, if one did; the address is the
// caller's code address.
[[noreturn]] void RaiseFailure(FailureClass failureClass, std::string message, int error = 0);

// EInOutError for an errno, tied to a file and, where it arose from one, to a line of it.
[[noreturn]] void RaiseIoError(int error, std::string_view file, std::int64_t line = 0);

// EConvertError: a field's text that is not a number.
[[noreturn]] void RaiseConvertError(std::string_view text);

// EInvalidOp: a value or a sum outside the signed 64-bit range.
[[noreturn]] void RaiseInvalidOp();

// The message of an EInOutError for an errno.
std::string IoErrorMessage(int error);

constexpr std::size_t kAddressDigits = 16;
// Writes the address as 16 upper-case hexadecimal digits; async-signal-safe.
void FormatAddress(std::uintptr_t address, char (&digits)[kAddressDigits]);

// "Exception CLASS in module MODULE at ADDRESS." and CR LF, the first line of every failure
// report, into buffer, cut at its size; returns the bytes written. It allocates nothing, so
// that a signal handler and a failed allocation's report write it too.
std::size_t FormatExceptionHeader(std::string_view className, std::string_view moduleName, std::uintptr_t address,
                                  char* buffer, std::size_t size);

// Text into buffer after its first used bytes, as far as there is room; returns the bytes
// then used. Allocates nothing.
std::size_t PutText(std::string_view text, char* buffer, std::size_t used, std::size_t size);

// What begins every line on standard error.
constexpr std::string_view kProgramPrefix = "zevranto: ";

// "zevranto: TEXT" and LF into buffer, cut at its size; returns the bytes written. Allocates nothing.
std::size_t FormatErrorLine(std::string_view text, char* buffer, std::size_t size);
// The same as a string.
std::string ErrorLine(std::string_view text);

// The text of the failure report: the exception line, for a failure tied to a line the
// source line ("File: %s Line#: %d"), and the message; lines end with CR LF, the last one not.
std::string FailureReportText(const Failure& failure, std::string_view moduleName);

}  // namespace zevranto
