#include "base/failure.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace zevranto {
namespace {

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
  convert.At("isdn.log.3", 17);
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
  Failure silent{FailureClass::EInvalidOp, "", nullptr, {}, 0};
  EXPECT_EQ(FailureReportText(silent, "zv"), "Exception EInvalidOp in module zv at 0000000000000000.\r\n");
}

}  // namespace
}  // namespace zevranto
