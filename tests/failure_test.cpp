/*
 * Checks the texts a failed run shows its user: the message chosen for an errno, the report built
 * from a Failure, and the one-line error. The expected texts are exact, down to the line ends: the
 * report uses CR LF, the error line a bare LF. The two functions that fill a caller's buffer are
 * also tried with room too small for the whole text, where they must cut it and return the count
 * of bytes written.
 */
#include "base/failure.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace zevranto {
namespace {

// Several errno values share one message, as EACCES, EPERM and EISDIR do. One without a message of
// its own falls back to its number, so EIO gives "I/O error 5"; those numbers are the platform's.
TEST(IoErrorMessage, FollowsTheMeaningOfTheErrno) {
  struct Case {
    int error;
    std::string_view message;
  } cases[] = {
      {ENOENT, "File not found"},      {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"}, {EACCES, "File access denied"},
      {EPERM, "File access denied"},   {EISDIR, "File access denied"},
      {ENOSPC, "Disk full"},           {EIO, "I/O error 5"},
      {EPIPE, "I/O error 32"},
  };
  for (const auto& c : cases) EXPECT_EQ(IoErrorMessage(c.error), c.message) << c.error;
}

TEST(FailureReportText, NamesClassModuleAddressPositionAndMessage) {
  Failure convert{FailureClass::EConvertError,
                  "'12a' is not a valid floating point value",
                  reinterpret_cast<const void*>(std::uintptr_t{0x4A2B}),
                  {},
                  0};
  // At supplies the file and line, which were empty and 0 until here, and so brings the position
  // line into the report.
  convert.At("isdn.log.3", 17);
  // The message has no full stop of its own, so the report adds one; "Control-C hit." below keeps
  // its single one.
  EXPECT_EQ(FailureReportText(convert, "zevranto"),
            "Exception EConvertError in module zevranto at 0000000000004A2B.\r\n"
            "File: isdn.log.3 Line#: 17\r\n"
            "'12a' is not a valid floating point value.");
  Failure interrupt{FailureClass::EControlC, "Control-C hit.", nullptr, {}, 0};
  EXPECT_EQ(FailureReportText(interrupt, "zv"),
            "Exception EControlC in module zv at 0000000000000000.\r\nControl-C hit.")
      << "no second full stop, no position line";
  Failure openFailure{FailureClass::EInOutError, "File access denied", nullptr, "isdn.log.4", 0};
  EXPECT_EQ(FailureReportText(openFailure, "zv"),
            "Exception EInOutError in module zv at 0000000000000000.\r\nFile access denied.")
      << "a file without a line gives no position line";
  // An empty message adds nothing, not even a full stop: the report ends with the header's line
  // end.
  Failure silent{FailureClass::EInvalidOp, "", nullptr, {}, 0};
  EXPECT_EQ(FailureReportText(silent, "zv"), "Exception EInvalidOp in module zv at 0000000000000000.\r\n");
}

// The header that the run, the fault handler and a failed allocation's report all begin
// with, into a caller's buffer: cut where the buffer ends, never beyond it.
TEST(FormatExceptionHeader, WritesTheHeaderLineCutAtTheBuffer) {
  struct Case {
    const char* name;
    std::string_view className, moduleName;
    std::uintptr_t address;
    // The room the function is told of, which must stay below the 160 bytes of the real buffer,
    // since the byte at this index is read afterwards. The row with 62 fits its header exactly,
    // leaving no place for a terminating zero.
    std::size_t size;
    std::string_view header;
  } cases[] = {
      {"short name", "EOutOfMemory", "zevranto", 0, 128,
       "Exception EOutOfMemory in module zevranto at 0000000000000000.\r\n"},
      {"high address", "EAccessViolation", "zv", 0xFEDCBA9876543210, 128,
       "Exception EAccessViolation in module zv at FEDCBA9876543210.\r\n"},
      {"empty name", "EZeroDivide", "", 0x1F, 64, "Exception EZeroDivide in module  at 000000000000001F.\r\n"},
      {"exactly the buffer", "EPrivilege", "zevranto", 0xA, 62,
       "Exception EPrivilege in module zevranto at 000000000000000A.\r\n"},
      {"name longer than the buffer", "EOutOfMemory", std::string_view("zevranto-with-a-long-name-0123456789"), 0, 40,
       "Exception EOutOfMemory in module zevrant"},
      {"cut in the address", "EInOutError", "zv", 0x123456789ABCDEF0, 39, "Exception EInOutError in module zv at 1"},
      {"no room", "EInOutError", "zv", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[160];
    // The filler makes a stray write visible, even a single zero byte just past the end.
    std::memset(buffer, '#', sizeof buffer);
    std::size_t used = FormatExceptionHeader(c.className, c.moduleName, c.address, buffer, c.size);
    EXPECT_EQ(std::string_view(buffer, used), c.header);
    EXPECT_EQ(buffer[c.size], '#') << "written beyond the buffer";
  }
}

TEST(ErrorLine, BeginsWithTheProgramsNameAndEndsTheLine) {
  EXPECT_EQ(ErrorLine("Out of memory"), "zevranto: Out of memory\n");
  EXPECT_EQ(ErrorLine(""), "zevranto: \n");
  char line[16];
  // Sixteen bytes hold the ten of "zevranto: " and six of the message, so the line end is cut off
  // too.
  EXPECT_EQ(std::string_view(line, FormatErrorLine("Access violation", line, sizeof line)), "zevranto: Access");
}

}  // namespace
}  // namespace zevranto
