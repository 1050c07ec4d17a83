/*
 * Checks how the log's name is taken from isdn.cfg, with a table of file contents and the name or
 * error expected for them. For each row a fresh directory gets the file, unless the row has none;
 * Lookup then searches it with a reader of its own and checks that the reader ends up closed. A
 * separate test puts a directory where the file should be.
 */
#include "io/config_lookup.h"

#include <sys/stat.h>

#include <optional>

#include <gtest/gtest.h>

#include "test_support.h"

namespace zevranto {
namespace {

struct LookupCase {
  const char* name;
  std::optional<std::string> config;  // no value: there is no isdn.cfg
  std::string_view logFileName;
  // Rows that expect a name leave this at None; those that expect an empty name give the error.
  LookupError error = LookupError::None;
};

LogLookup Lookup(const testing::TempDir& dir) {
  LineReader reader(nullptr, 7);
  LogLookup lookup = FindLogFileName(reader, dir.File("isdn.cfg"));
  EXPECT_FALSE(reader.IsOpen()) << "isdn.cfg is closed on every way out";
  return lookup;
}

TEST(FindLogFileName, TakesTheFirstEntryByTheRules) {
  const LookupError kNoEntry = LookupError::NoLogFileEntry;
  // The name starts behind the first colon after the key: "LogFile=C:\tarvik\isdn.log" loses its
  // drive, because the drive's colon is that first one.
  const LookupCase cases[] = {
      {"missing isdn.cfg", std::nullopt, "", LookupError::NoConfigFile},
      {"empty file", "", "", kNoEntry},
      {"no entry", "[Dialer]\r\nPort: COM2\r\n", "", kNoEntry},
      {"key in lower case", "logfile: c:\\tarvik\\isdn.log\r\n", "", kNoEntry},
      {"plain entry", "Port: 1\r\nLogFile: isdn.log\r\n", "isdn.log"},
      {"spaces trimmed, inner kept", "LogFile:   my log.txt   \r\n", "my log.txt"},
      {"tabs stay", "LogFile:\tlog\t\r\n", "\tlog\t"},
      {"key inside a longer word", "MyLogFileName = x: log.txt\n", "log.txt"},
      {"colon before the key", "C:\\LogFile: log.txt\r\n", "", kNoEntry},
      {"drive letter after equals", "LogFile=C:\\tarvik\\isdn.log\r\n", "\\tarvik\\isdn.log"},
      {"full path keeps its drive", "LogFile: C:\\tarvik\\isdn.log\r\n", "C:\\tarvik\\isdn.log"},
      {"first of several", "LogFile: first.log\r\nLogFile: second.log\r\n", "first.log"},
      {"empty first entry wins", "LogFile:   \r\nLogFile: second.log\r\n", "", kNoEntry},
      {"colon last", "LogFile:", "", kNoEntry},
      {"last line without line end", "x\r\nLogFile: end.log", "end.log"},
      {"LF alone", "LogFile: lf.log\n", "lf.log"},
      {"Ctrl-Z before the entry", "x\r\n\x1ALogFile: log.txt\r\n", "", kNoEntry},
      {"Ctrl-Z inside the entry", "LogFile: log\x1A.txt\r\n", "log"},
      {"lines after the entry never read", "LogFile: a.log\r\n" + std::string(100000, '\xFF'), "a.log"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    if (c.config) testing::WriteFile(dir.File("isdn.cfg"), *c.config);
    LogLookup lookup = Lookup(dir);
    EXPECT_EQ(lookup.LogFileName, c.logFileName) << c.name;
    EXPECT_EQ(lookup.Error, c.error) << c.name;
  }
}

TEST(FindLogFileName, ADirectoryIsNotFound) {
  testing::TempDir asDirectory;
  // Asserted, because without the directory the lookup would report NoConfigFile for a missing
  // file and the test would pass without testing anything.
  ASSERT_EQ(::mkdir(asDirectory.File("isdn.cfg").c_str(), 0700), 0);
  EXPECT_EQ(Lookup(asDirectory).Error, LookupError::NoConfigFile);
}

}  // namespace
}  // namespace zevranto
