/*
 * Throws failures as Failure objects and puts their reports into words. Each raising function
 * records its caller's code address, which FailureReportText later prints through
 * FormatExceptionHeader. Lines are put together piece by piece in a buffer of fixed size, with the
 * count of used bytes carried from one piece to the next. The functions that return a string size
 * it first and then fill it through the same routines.
 */
#include "base/failure.h"

#include <cerrno>

namespace zevranto {

// Kept out of line because the return address taken here must be that of the raising call;
// inlined, it would be the address its caller returns to. The other raising functions take the
// address themselves, as going through this one would record a place inside them.
[[noreturn]] __attribute__((noinline)) void RaiseFailure(FailureClass failureClass, std::string message, int error) {
  Failure failure{failureClass, std::move(message), __builtin_return_address(0), {}, 0};
  failure.Error = error;
  throw failure;
}

[[noreturn]] __attribute__((noinline)) void RaiseIoError(int error, std::string_view file, std::int64_t line) {
  Failure failure{FailureClass::EInOutError, IoErrorMessage(error), __builtin_return_address(0), {}, 0};
  failure.At(file, line);
  failure.Error = error;
  throw failure;
}

[[noreturn]] __attribute__((noinline)) void RaiseConvertError(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid floating point value";
  Failure failure{FailureClass::EConvertError, std::move(message), __builtin_return_address(0), {}, 0};
  // The text starts after the opening quote: for 12x the message begins '12x' and the quoted part
  // is 3 bytes from index 1.
  failure.QuotedFrom = 1;
  failure.QuotedLength = text.size();
  throw failure;
}

[[noreturn]] __attribute__((noinline)) void RaiseInvalidOp() {
  throw Failure{FailureClass::EInvalidOp, "Invalid floating point operation", __builtin_return_address(0), {}, 0};
}

static std::string_view FailureClassName(FailureClass failureClass) {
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
  // From the last digit back, four bits a step, so that leading zeros are kept: 0x4A0 gives
  // 00000000000004A0. No terminating zero is written.
  for (std::size_t i = kAddressDigits; i-- > 0; address >>= 4) digits[i] = kHex[address & 0xF];
}

std::size_t PutText(std::string_view text, char* buffer, std::size_t used, std::size_t size) {
  // What does not fit is dropped silently; used, if within size at first, stays within it, so the
  // result can go on to the next call even when the buffer is full.
  for (std::size_t i = 0; i < text.size() && used < size; ++i) buffer[used++] = text[i];
  return used;
}

static void Put(std::string_view text, char* buffer, std::size_t& used, std::size_t size) {
  used = PutText(text, buffer, used, size);
}

// FailureReportText sums these to size its string, so a piece added here must also be written by
// FormatExceptionHeader, or zero bytes stay behind the header.
constexpr std::string_view kHeaderWords[] = {"Exception ", " in module ", " at ", ".\r\n"};

std::size_t FormatExceptionHeader(std::string_view className, std::string_view moduleName, std::uintptr_t address,
                                  char* buffer, std::size_t size) {
  char digits[kAddressDigits];
  FormatAddress(address, digits);
  std::size_t used = 0;
  Put(kHeaderWords[0], buffer, used, size);
  Put(className, buffer, used, size);
  Put(kHeaderWords[1], buffer, used, size);
  Put(moduleName, buffer, used, size);
  Put(kHeaderWords[2], buffer, used, size);
  Put({digits, kAddressDigits}, buffer, used, size);
  Put(kHeaderWords[3], buffer, used, size);
  return used;
}

std::size_t FormatErrorLine(std::string_view text, char* buffer, std::size_t size) {
  std::size_t used = 0;
  Put(kProgramPrefix, buffer, used, size);
  Put(text, buffer, used, size);
  Put("\n", buffer, used, size);
  return used;
}

std::string ErrorLine(std::string_view text) {
  std::string line(kProgramPrefix.size() + text.size() + 1, '\0');
  line.resize(FormatErrorLine(text, line.data(), line.size()));
  return line;
}

std::string FailureReportText(const Failure& failure, std::string_view moduleName) {
  std::string_view className = FailureClassName(failure.Class);
  std::size_t headerSize = className.size() + moduleName.size() + kAddressDigits;
  for (std::string_view words : kHeaderWords) headerSize += words.size();
  std::string text(headerSize, '\0');
  FormatExceptionHeader(className, moduleName, reinterpret_cast<std::uintptr_t>(failure.Address), text.data(),
                        text.size());
  // A failure with a file but no line, as RaiseIoError gives by default, shows no source line.
  if (failure.Line > 0) {
    text += "File: ";
    text += failure.File;
    text += " Line#: ";
    text += std::to_string(failure.Line);
    text += "\r\n";
  }
  text += failure.Message;
  if (!failure.Message.empty() && failure.Message.back() != '.') text += '.';
  return text;
}

}  // namespace zevranto
