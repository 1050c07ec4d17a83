#include "run/config_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "run/failure.h"
#include "test_support.h"

namespace zevranto {
namespace {

constexpr std::string_view kNoEntry = "Error: Could not find LogFile entry in isdn.cfg\r\n";

struct LookupCase {
  const char* name;
  std::optional<std::string> config;  // no value: there is no isdn.cfg
  std::string_view logFileName;  // empty: the lookup fails
  std::string_view output;
};

struct Outcome {
  bool found;
  std::string logFileName;
  std::string output;
};

Outcome Lookup(const testing::TempDir& dir) {
  char previous[4096];
  EXPECT_NE(::getcwd(previous, sizeof previous), nullptr);
  EXPECT_EQ(::chdir(dir.Path.c_str()), 0);
  testing::CapturedConsole console;
  TextInput input;
  Outcome outcome{};
  outcome.found = FindLogFileName(input, console.Out, outcome.logFileName);
  EXPECT_EQ(input.Fd, -1) << "isdn.cfg is closed on every way out";
  outcome.output = console.Text();
  EXPECT_EQ(::chdir(previous), 0);
  return outcome;
}

TEST(FindLogFileName, TakesTheFirstEntryByTheRules) {
  const LookupCase cases[] = {
      {"missing isdn.cfg", std::nullopt, "",
       "Error: isdn.cfg not found\r\nComment: Zevranto must be run in Tarvik program directory\r\n"},
      {"empty file", "", "", kNoEntry},
      {"no entry", "[Dialer]\r\nPort: COM2\r\n", "", kNoEntry},
      {"key in lower case", "logfile: c:\\tarvik\\isdn.log\r\n", "", kNoEntry},
      {"plain entry", "Port: 1\r\nLogFile: isdn.log\r\n", "isdn.log", ""},
      {"spaces trimmed, inner kept", "LogFile:   my log.txt   \r\n", "my log.txt", ""},
      {"tabs stay", "LogFile:\tlog\t\r\n", "\tlog\t", ""},
      {"key inside a longer word", "MyLogFileName = x: log.txt\n", "log.txt", ""},
      {"colon before the key", "C:\\LogFile: log.txt\r\n", "", kNoEntry},
      {"drive letter after equals", "LogFile=C:\\tarvik\\isdn.log\r\n", "\\tarvik\\isdn.log", ""},
      {"full path keeps its drive", "LogFile: C:\\tarvik\\isdn.log\r\n", "C:\\tarvik\\isdn.log", ""},
      {"first of several", "LogFile: first.log\r\nLogFile: second.log\r\n", "first.log", ""},
      {"empty first entry wins", "LogFile:   \r\nLogFile: second.log\r\n", "", kNoEntry},
      {"colon last", "LogFile:", "", kNoEntry},
      {"last line without line end", "x\r\nLogFile: end.log", "end.log", ""},
      {"LF alone", "LogFile: lf.log\n", "lf.log", ""},
      {"Ctrl-Z before the entry", "x\r\n\x1ALogFile: log.txt\r\n", "", kNoEntry},
      {"Ctrl-Z inside the entry", "LogFile: log\x1A.txt\r\n", "log", ""},
      {"lines after the entry never read", "LogFile: a.log\r\n" + std::string(100000, '\xFF'), "a.log", ""},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    if (c.config) testing::WriteFile(dir.File("isdn.cfg"), *c.config);
    Outcome outcome = Lookup(dir);
    EXPECT_EQ(outcome.found, !c.logFileName.empty()) << c.name;
    EXPECT_EQ(outcome.logFileName, c.logFileName) << c.name;
    EXPECT_EQ(outcome.output, c.output) << c.name;
  }
}

TEST(FindLogFileName, ADirectoryOrUnreadableFileIsNotFound) {
  const std::string notFound =
      "Error: isdn.cfg not found\r\nComment: Zevranto must be run in Tarvik program directory\r\n";
  testing::TempDir asDirectory;
  ASSERT_EQ(::mkdir(asDirectory.File("isdn.cfg").c_str(), 0700), 0);
  EXPECT_EQ(Lookup(asDirectory).output, notFound);

  if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  testing::TempDir unreadable;
  testing::WriteFile(unreadable.File("isdn.cfg"), "LogFile: x\r\n");
  ::chmod(unreadable.File("isdn.cfg").c_str(), 0);
  EXPECT_EQ(Lookup(unreadable).output, notFound);
}

}  // namespace
}  // namespace zevranto
