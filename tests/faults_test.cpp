// Hostile surroundings: unreadable generations, broken standard output, interrupts, logs
// that change while they are read, and degenerate files.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "base/number_text.h"
#include "io/signals.h"
#include "months/connection_totals.h"
#include "months/month_runs.h"
#include "render/machine.h"
#include "test_support.h"

namespace zevranto {
namespace {

using testing::ProgramResult;
using testing::TempDir;
using testing::WriteFile;

using testing::kCfg;
constexpr std::string_view kRecord = "Sun, Jun 29 23:59:59 2003 CN=\"net\" DISC=0 RX=1 TX=2 TT=3 ERR=0\r\n";
constexpr std::string_view kReportStart =
    " Month          Rx             Tx            Total       MByte   Time   Errors\r\n"
    "======== =============== ============== =============== ======= ======= ======\r\n";

std::string Records(std::size_t count) {
  std::string log;
  log.reserve(count * kRecord.size());
  for (std::size_t i = 0; i < count; ++i) log += kRecord;
  return log;
}

// What follows the report header: the failure report alone.
std::string AfterHeader(const std::string& output) {
  std::size_t at = output.find(kReportStart);
  return at == std::string::npos ? output : testing::Masked(output.substr(at + kReportStart.size()));
}

std::string StatisticsLine(const std::string& output) {
  std::size_t end = output.rfind(" ms elapsed\r\n");
  if (end == std::string::npos) return {};
  std::size_t begin = output.rfind("\r\n", end);
  return output.substr(begin + 2, end - begin - 2);
}

TEST(Faults, AGenerationThatExistsButCannotBeReadEndsTheRun) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), std::string(kRecord));
  ASSERT_EQ(::mkdir(dir.File("isdn.log.4").c_str(), 0700), 0);
  ProgramResult asDirectory = testing::RunZevranto(dir.Path, {});
  EXPECT_EQ(AfterHeader(asDirectory.Output),
            "Exception EInOutError in module zevranto at ADDRESS.\r\nFile access denied.");
  EXPECT_EQ(asDirectory.ExitStatus, 1);

  ::rmdir(dir.File("isdn.log.4").c_str());
  ASSERT_EQ(::symlink("isdn.log.4", dir.File("isdn.log.4").c_str()), 0);  // a loop: ELOOP
  ProgramResult loop = testing::RunZevranto(dir.Path, {});
  EXPECT_EQ(AfterHeader(loop.Output), "Exception EInOutError in module zevranto at ADDRESS.\r\nI/O error 40.");
  EXPECT_EQ(loop.ExitStatus, 1);

  ::unlink(dir.File("isdn.log.4").c_str());
  WriteFile(dir.File("isdn.log.4"), std::string(kRecord));
  ::chmod(dir.File("isdn.log.4").c_str(), 0);
  ProgramResult denied = testing::RunZevranto(dir.Path, {}, {}, {.WithoutPermissionOverride = true});
  EXPECT_EQ(AfterHeader(denied.Output), "Exception EInOutError in module zevranto at ADDRESS.\r\nFile access denied.");
  EXPECT_EQ(denied.ExitStatus, 1);
}

// Reading /proc/self/mem from its start fails with EIO after a successful open.
TEST(Faults, AFailedReadNamesTheFileAndLine) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), "LogFile: /proc/self/mem\r\n");
  ProgramResult result = testing::RunZevranto(dir.Path, {});
  EXPECT_EQ(AfterHeader(result.Output),
            "Exception EInOutError in module zevranto at ADDRESS.\r\nFile: /proc/self/mem Line#: 1\r\nI/O error 5.");
  EXPECT_EQ(result.ExitStatus, 1);
}

TEST(Faults, AFailedReadOfTheConfigurationIsAFailureToo) {
  TempDir dir;
  ASSERT_EQ(::symlink("/proc/self/mem", dir.File("isdn.cfg").c_str()), 0);
  ProgramResult result = testing::RunZevranto(dir.Path, {});
  std::string filterLines = "All connections regardless of connection names:\r\n\r\n";
  std::size_t at = result.Output.find(filterLines);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(testing::Masked(result.Output.substr(at + filterLines.size())),
            "Exception EInOutError in module zevranto at ADDRESS.\r\nFile: isdn.cfg Line#: 1\r\nI/O error 5.");
  EXPECT_EQ(result.ExitStatus, 1);
}

TEST(Faults, AConfigurationDirectoryIsNotFound) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("isdn.cfg").c_str(), 0700), 0);
  ProgramResult result = testing::RunZevranto(dir.Path, {});
  EXPECT_NE(result.Output.find(
                "\r\n\r\nError: isdn.cfg not found\r\nComment: Zevranto must be run in Tarvik program directory\r\n"),
            std::string::npos);
  EXPECT_EQ(result.ExitStatus, 1);
}

TEST(Faults, AnUnreadableConfigurationIsNotFound) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  ::chmod(dir.File("isdn.cfg").c_str(), 0);
  ProgramResult result = testing::RunZevranto(dir.Path, {}, {}, {.WithoutPermissionOverride = true});
  EXPECT_NE(result.Output.find(
                "\r\n\r\nError: isdn.cfg not found\r\nComment: Zevranto must be run in Tarvik program directory\r\n"),
            std::string::npos)
      << result.Output;
  EXPECT_EQ(result.ExitStatus, 1);
}

// The older generations hold two months, so a row is printed when the second begins; the
// newest generation is a FIFO whose writer stays open and writes nothing. The row must be
// on the pipe while the program waits in its read.
TEST(Faults, WhatIsPrintedReachesThePipeBeforeABlockingRead) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log.2"), "Sun, May 25 10:00:00 2003 CN=\"net\" DISC=0 RX=7 TX=8 TT=9 ERR=0\r\n");
  WriteFile(dir.File("isdn.log.1"), std::string(kRecord));
  ASSERT_EQ(::mkfifo(dir.File("isdn.log").c_str(), 0600), 0);
  int writer = ::open(dir.File("isdn.log").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  int pid = testing::SpawnZevranto(dir.Path, {}, {}, fds[1]);
  ::close(fds[1]);
  const std::string row = "May 2003               7              8              15       0    0:01      0\r\n";
  std::string output;
  char buffer[4096];
  while (output.find(row) == std::string::npos) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0) << "the output ended before the row came: " << output;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::kill(pid, SIGINT);
  output += testing::ReadAll(fds[0]);
  ::close(fds[0]);
  ::close(writer);
  ProgramResult result;
  testing::WaitForExit(pid, result);
  EXPECT_EQ(AfterHeader(output), row + "Exception EControlC in module zevranto at ADDRESS.\r\nControl-C hit.");
  EXPECT_EQ(result.ExitStatus, 1);
}

TEST(Faults, BrokenStandardOutputIsAFailureNotADeath) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), std::string(kRecord));
  {
    SCOPED_TRACE("a pipe whose reader has gone before the start");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ProgramResult result;
    testing::WaitForExit(testing::SpawnZevranto(dir.Path, {}, {}, fds[1]), result);
    ::close(fds[1]);
    EXPECT_EQ(result.ExitStatus, 1);
  }
  {
    SCOPED_TRACE("a full device");
    int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    ProgramResult result;
    testing::WaitForExit(testing::SpawnZevranto(dir.Path, {}, {}, full), result);
    ::close(full);
    EXPECT_EQ(result.ExitStatus, 1);
  }
  {
    SCOPED_TRACE("a reader that stops after the first line of a long report");
    std::string log;
    for (int year = 1000; year < 3000; ++year)
      log.append("Sun, Jun 29 23:59:59 ").append(std::to_string(year)).append(" CN=\"net\" DISC=0 RX=1\r\n");
    WriteFile(dir.File("isdn.log"), log);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    int pid = testing::SpawnZevranto(dir.Path, {}, {}, fds[1]);
    ::close(fds[1]);
    char first[16];
    ASSERT_GT(::read(fds[0], first, sizeof first), 0);
    ::close(fds[0]);
    ProgramResult result;
    testing::WaitForExit(pid, result);
    EXPECT_EQ(result.ExitStatus, 1);
  }
}

// A write that fails is told on standard error, whatever is being written: the help into
// a full disk, the report into a file beyond the shell's file-size limit (SIGXFSZ must not
// end the run).
TEST(Faults, AFailedWriteIsToldOnStandardError) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* target;  // where standard output goes
    std::string ulimit;
    std::string errors;
  };
  const std::string diskFull = "zevranto: standard output: Disk full\n";
  const std::string tooLarge = "zevranto: standard output: I/O error 27\n";
  const Row rows[] = {
      {"help into a full disk", {"--help"}, "/dev/full", "", diskFull},
      {"version into a full disk", {"-V"}, "/dev/full", "", diskFull},
      {"the table into a full disk", {}, "/dev/full", "", diskFull},
      {"the table beyond the file-size limit", {}, "out", "-f 0", tooLarge},
      {"csv beyond the file-size limit", {"--format=csv"}, "out", "-f 0", tooLarge},
      {"json beyond the file-size limit", {"--format=json"}, "out", "-f 0", tooLarge},
      {"svg beyond the file-size limit", {"--format=svg"}, "out", "-f 0", tooLarge},
  };
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), Records(40));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A limit would hold a wrapper such as valgrind, which writes files of its own.
    if (!row.ulimit.empty() && std::getenv("ZEVRANTO_WRAPPER")) continue;
    std::string target = row.target[0] == '/' ? row.target : dir.File(row.target);
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    int errors[2];
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    testing::SpawnOptions options;
    options.StderrFd = errors[1];
    options.Ulimit = row.ulimit;
    int pid = testing::SpawnZevranto(dir.Path, row.args, {}, out, options);
    ::close(out);
    ::close(errors[1]);
    ProgramResult result;
    result.Errors = testing::ReadAll(errors[0]);
    ::close(errors[0]);
    testing::WaitForExit(pid, result);
    EXPECT_EQ(result.Errors, row.errors);
    EXPECT_EQ(result.ExitStatus, 1);
  }
}

// Waits until the pipe that fd reads holds at least bytes, within half a minute.
bool PipeHolds(int fd, int bytes) {
  for (int attempt = 0; attempt < 3000; ++attempt) {
    int held = 0;
    if (::ioctl(fd, FIONREAD, &held) == 0 && held >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Some supervisors leave standard output a non-blocking pipe: a write that finds the pipe
// full must wait for the reader, not fail.
TEST(Faults, ANonBlockingPipeWithASlowReaderGetsTheWholeReport) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  std::string log;
  for (int year = 1000; year < 2500; ++year)
    log.append("Sun, Jun 29 23:59:59 ").append(std::to_string(year)).append(" CN=\"net\" DISC=0 RX=1\r\n");
  WriteFile(dir.File("isdn.log"), log);
  ProgramResult blocking = testing::RunZevranto(dir.Path, {});
  ASSERT_EQ(blocking.ExitStatus, 0);
  ASSERT_GT(blocking.Output.size(), std::size_t{4} << 16) << "the report must be larger than the pipe";

  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  int pid = testing::SpawnZevranto(dir.Path, {}, {}, fds[1]);
  ::close(fds[1]);
  // The reader comes only once the pipe is full and the program waits for room.
  ASSERT_TRUE(PipeHolds(fds[0], 60000)) << "the output never filled the pipe";
  ASSERT_TRUE(testing::WaitUntilBlocked(pid)) << "the program never waited for room";
  ProgramResult result;
  result.Output = testing::ReadAll(fds[0]);
  ::close(fds[0]);
  testing::WaitForExit(pid, result);
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_EQ(testing::Masked(result.Output), testing::Masked(blocking.Output));
}

// A FIFO as the newest generation keeps the run waiting for more lines, as a log on a
// slow device would, until the interrupt arrives.
TEST(Faults, AnInterruptEndsTheRunWithTheControlCReport) {
  for (int signal : {SIGINT, SIGQUIT}) {
    TempDir dir;
    WriteFile(dir.File("isdn.cfg"), kCfg);
    ASSERT_EQ(::mkfifo(dir.File("isdn.log").c_str(), 0600), 0);
    int writer = ::open(dir.File("isdn.log").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_GT(::write(writer, kRecord.data(), kRecord.size()), 0);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    int pid = testing::SpawnZevranto(dir.Path, {}, {}, fds[1]);
    ::close(fds[1]);
    std::string output;
    char buffer[4096];
    while (output.find(kReportStart) == std::string::npos) {
      ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      output.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_TRUE(testing::WaitUntilBlocked(pid)) << "the program never waited for more lines";
    ::kill(pid, signal);
    output += testing::ReadAll(fds[0]);
    ::close(fds[0]);
    ::close(writer);
    ProgramResult result;
    testing::WaitForExit(pid, result);
    EXPECT_EQ(AfterHeader(output), "Exception EControlC in module zevranto at ADDRESS.\r\nControl-C hit.") << signal;
    EXPECT_EQ(result.ExitStatus, 1) << signal;
  }
}

// A log whose table is many times larger than a pipe holds: a row and a Sum row per year.
std::string ManyYears(int years) {
  std::string log;
  for (int year = 1000; year < 1000 + years; ++year)
    log.append("Sun, Jun 29 23:59:59 ").append(std::to_string(year)).append(" CN=\"net\" DISC=0 RX=1\r\n");
  return log;
}

// A signal while the reader of the output has stopped reading (a pipe that is full, a
// terminal held with Ctrl-S): the run ends in bounded time. When the reader goes on within
// the second that the run gives it, it gets every row written before, whole and once:
// after SIGINT and SIGQUIT the failure report follows; after SIGTERM and SIGHUP nothing
// follows and the signal ends the run. The line on standard error has a second of its own,
// after standard output's, so that it comes also where nobody reads the output.
void SignalsWhileTheOutputIsStalled(const TempDir& dir, const std::vector<std::string>& args) {
  SCOPED_TRACE(args.empty() ? "months" : "days");
  ProgramResult whole = testing::RunZevranto(dir.Path, args);
  ASSERT_EQ(whole.ExitStatus, 0);
  const std::string controlC = "Exception EControlC in module zevranto at ADDRESS.\r\nControl-C hit.";
  const std::string controlCLine = "zevranto: Control-C hit\n";
  struct Row {
    int signal;
    bool reads;  // the reader goes on after the signal
    int exitStatus;
    std::string report;  // what follows the rows
    std::string errors;  // on standard error
  };
  const Row rows[] = {
      {SIGINT, true, 1, controlC, controlCLine}, {SIGQUIT, true, 1, controlC, controlCLine},
      {SIGTERM, true, 128 + SIGTERM, "", ""},    {SIGHUP, true, 128 + SIGHUP, "", ""},
      {SIGINT, false, 1, "", controlCLine},      {SIGQUIT, false, 1, "", controlCLine},
      {SIGTERM, false, 128 + SIGTERM, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(strsignal(row.signal)) + (row.reads ? ", the reader goes on" : ", nobody reads"));
    int fds[2], errors[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    int pid = testing::SpawnZevranto(dir.Path, args, {}, fds[1], {.StderrFd = errors[1]});
    ::close(fds[1]);
    ::close(errors[1]);
    ASSERT_TRUE(PipeHolds(fds[0], 60000)) << "the output never filled the pipe";
    ASSERT_TRUE(testing::WaitUntilBlocked(pid)) << "the program never waited for room";
    auto start = std::chrono::steady_clock::now();
    ::kill(pid, row.signal);
    ProgramResult result;
    if (row.reads) {
      // The reader goes on only once the program has taken the signal and waits again.
      ASSERT_TRUE(testing::WaitUntilSignalTaken(pid, row.signal)) << "the signal was never taken";
      result.Output = testing::ReadAll(fds[0]);
      testing::WaitForExit(pid, result);
    } else {
      testing::WaitForExit(pid, result);
      result.Output = testing::ReadAll(fds[0]);
    }
    ::close(fds[0]);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.Errors = testing::ReadAll(errors[0]);
    ::close(errors[0]);
    EXPECT_LT(seconds, testing::UnderEmulation() ? 10.0 : 3.0) << "the run did not end in bounded time";
    EXPECT_EQ(result.ExitStatus, row.exitStatus);
    EXPECT_EQ(result.Errors, row.errors);
    if (!row.reads) continue;  // what a pipe took in before the run gave up may end anywhere
    std::size_t reportAt = row.report.empty() ? result.Output.size() : result.Output.rfind("Exception ");
    ASSERT_NE(reportAt, std::string::npos) << "no failure report";
    std::string rows = result.Output.substr(0, reportAt);
    EXPECT_EQ(testing::Masked(result.Output.substr(reportAt)), row.report);
    EXPECT_GT(rows.size(), std::size_t{65536}) << "the rows buffered in the program were lost";
    EXPECT_TRUE(rows == whole.Output.substr(0, rows.size())) << "a byte written twice or left out";
    EXPECT_EQ(rows.substr(rows.size() - 2), "\r\n") << "a row cut";
  }
}

// The rows are months with their years, or days with their months.
TEST(Faults, ASignalWhileTheOutputIsStalledEndsTheRunWithWholeRows) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), ManyYears(4000));
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--daily"}})
    SignalsWhileTheOutputIsStalled(dir, args);
}

// Whether the process has opened the file, within half a minute (under valgrind a start
// takes long).
bool HasOpen(int pid, const std::string& path) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int attempt = 0; attempt < 3000; ++attempt) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ignored))
      if (std::filesystem::read_symlink(entry.path(), ignored) == path) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A machine format writes its document only at the end: a signal leaves standard output
// empty; an interrupt tells standard error, a termination ends the run by its signal.
TEST(Faults, ASignalInAMachineFormatWritesNothingToStandardOutput) {
  struct Row {
    int signal;
    std::string errors;
    int exitStatus;
  };
  const Row rows[] = {
      {SIGINT, "zevranto: Control-C hit\n", 1}, {SIGTERM, "", 128 + SIGTERM}, {SIGHUP, "", 128 + SIGHUP}};
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log.1"), std::string(kRecord) + std::string(kRecord));
  ASSERT_EQ(::mkfifo(dir.File("isdn.log").c_str(), 0600), 0);
  int writer = ::open(dir.File("isdn.log").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(strsignal(row.signal));
    int out[2], errors[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    testing::SpawnOptions options;
    options.StderrFd = errors[1];
    int pid = testing::SpawnZevranto(dir.Path, {"--format=json"}, {}, out[1], options);
    ::close(out[1]);
    ::close(errors[1]);
    ASSERT_TRUE(HasOpen(pid, dir.File("isdn.log"))) << "the program never opened the FIFO";
    ASSERT_TRUE(testing::WaitUntilBlocked(pid)) << "the program never waited on the FIFO";
    ::kill(pid, row.signal);
    std::string output = testing::ReadAll(out[0]);
    std::string message = testing::ReadAll(errors[0]);
    ::close(out[0]);
    ::close(errors[0]);
    ProgramResult result;
    testing::WaitForExit(pid, result);
    EXPECT_EQ(output, "");
    EXPECT_EQ(message, row.errors);
    EXPECT_EQ(result.ExitStatus, row.exitStatus);
  }
  ::close(writer);
}

// A line that never ends (the log is /dev/zero): the interrupt ends its gathering, long
// before the memory limit would.
TEST(Faults, AnInterruptEndsALineThatNeverEnds) {
  if (std::string why = testing::WhyTimesSayNothing(); !why.empty()) GTEST_SKIP() << "times say nothing under " << why;
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), "LogFile: /dev/zero\r\n");
  int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC), errors[2];
  ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
  int pid = testing::SpawnZevranto(dir.Path, {}, {}, out, {.StderrFd = errors[1], .Ulimit = "-v 4000000"});
  ::close(out);
  ::close(errors[1]);
  ASSERT_TRUE(HasOpen(pid, "/dev/zero")) << "the program never opened the log";
  auto start = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  ProgramResult result;
  result.Errors = testing::ReadAll(errors[0]);
  ::close(errors[0]);
  testing::WaitForExit(pid, result);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.Errors, "zevranto: Control-C hit\n");
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_LT(seconds, 2.0) << "the interrupt was seen late";
}

// The CPU time the process has used so far, in seconds.
double CpuSeconds(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // after the name, which may hold blanks
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);  // utime and stime
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A merge that never waits for a piece still looks at the interrupt once a piece. Here each
// piece of 64 bytes brings a new name, and the merge looks at every name so far for each
// piece (whether its sums stay in range), so that after a second of CPU time the threads
// are far ahead of the merge and it takes seconds more to its end.
TEST(Faults, AnInterruptEndsAMergeThatNeverWaits) {
  if (std::string why = testing::WhyTimesSayNothing(); !why.empty()) GTEST_SKIP() << "times say nothing under " << why;
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  std::string log;
  for (int i = 0; i < 100000; ++i)
    log += "Sun, Jun 29 23:59:59 2003 CN=\"net" + std::to_string(i) + "\" DISC=0 RX=1 TX=2 TT=3 ERR=0\r\n";
  WriteFile(dir.File("isdn.log"), log);
  int out[2], errors[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
  int pid = testing::SpawnZevranto(dir.Path, {"--per-connection", "--format=json", "--jobs=4"}, {}, out[1],
                                   {.StderrFd = errors[1], .Executable = ZEVRANTO_SMALL_PIECES_EXE});
  ::close(out[1]);
  ::close(errors[1]);
  ASSERT_TRUE(HasOpen(pid, dir.File("isdn.log"))) << "the program never opened the log";
  for (char state; CpuSeconds(pid) < 1.5; std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    ASSERT_TRUE((state = testing::State(pid)) != 'Z' && state != '?') << "the run ended before the interrupt";
  auto start = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  ProgramResult result;
  result.Output = testing::ReadAll(out[0]);
  result.Errors = testing::ReadAll(errors[0]);
  ::close(out[0]);
  ::close(errors[0]);
  testing::WaitForExit(pid, result);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.Output, "");
  EXPECT_EQ(result.Errors, "zevranto: Control-C hit\n");
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_LT(seconds, 2.0) << "the interrupt was seen late";
}

// Rows told to it.
struct CountingRenderer final : Renderer {
  std::size_t Rows = 0;
  void MonthEnded(const PeriodRow&) override { ++Rows; }
  void ConnectionEnded(const ConnectionRow&) override { ++Rows; }
};

struct RowLoopCase {
  const char* name;
  void (*tell)(Renderer& renderer);  // many rows, to renderer or rendered by a renderer of its own
};

// Many bars of one month, which the chart draws at its end with that many threads.
void DrawManyBars(unsigned drawers, std::size_t batchBytes) {
  constexpr int kBars = 20000;
  Output out(Output::InMemory{});  // which takes the document whole, without a look at the interrupt
  DigitGrouping grouping{NationalSeparators{}};
  TemporaryPlace place;
  SvgRenderer chart(out, grouping, place, drawers, batchBytes);
  chart.Begin({});
  PeriodRow row;
  row.Month = "Jan";
  row.Year = "2003";
  for (int i = 0; i < kBars; ++i) chart.MonthEnded(row);
  chart.End({kBars, kBars, 0});
}

// A loop that tells or renders thousands of rows at once looks at the interrupt once a
// block of rows, as the pass does once a block of the log. The note of an interrupt stays
// for the rest of the process, so each case runs in a child of its own.
TEST(Faults, ALoopOfManyRowsLooksAtTheInterruptOnceABlock) {
  constexpr int kRows = 20000;
  const RowLoopCase cases[] = {
      {"a piece's rows told by the merge",
       [](Renderer& renderer) {
         MonthRuns merged, piece;
         ClosedRows closed;  // as values: the counting renderer puts none together
         piece.CloseRowsInto(closed);
         for (int i = 0; i < kRows; ++i) {
           PeriodKey period = KeyOf({i % 2 ? "Jan" : "Feb", "2003"});
           piece.Roll(period, nullptr);
           piece.Add({}, period, {1, 0, 0, 0});
         }
         merged.MergeAndTell(std::move(piece), closed, renderer);
       }},
      {"the rows per connection",
       [](Renderer& renderer) {
         ConnectionTotals totals;
         for (int i = 0; i < kRows; ++i) totals.AddNamed("\"net" + std::to_string(i) + "\"", {1, 0, 0, 0});
         totals.Finish(renderer, {kRows, kRows, 0});
       }},
      {"the bars of the chart", [](Renderer&) { DrawManyBars(1, SvgRenderer::kBatchBytes); }},
      {"the bars of the chart, drawn on four threads", [](Renderer&) { DrawManyBars(4, 64); }},
  };
  for (const RowLoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          Output out(::open("/dev/null", O_WRONLY | O_CLOEXEC), false);
          InstallSignalHandlers("zevranto", out, {});
          ::raise(SIGINT);
          CountingRenderer renderer;
          int status = 2;  // no interrupt came
          try {
            c.tell(renderer);
          } catch (const Failure& failure) {
            status = failure.Class == FailureClass::EControlC && renderer.Rows <= kRowsPerLook ? 0 : 1;
          }
          std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

std::string RecordOf(std::string_view month, int year) {
  return "Sun, " + std::string(month) + " 10 10:00:00 " + std::to_string(year) + " CN=\"net\" DISC=0 RX=1\r\n";
}

// The dialer rotates its logs while the run waits in generation 3 (a FIFO): the bare log
// becomes .1, .1 becomes .2 and so on, and a new bare log begins. The run reads the set it
// opened at the start: every old generation once, the new log not at all.
TEST(Faults, ARotationDuringTheRunLosesNoGeneration) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log.2"), RecordOf("Jan", 2003));
  WriteFile(dir.File("isdn.log.1"), RecordOf("Feb", 2003));
  WriteFile(dir.File("isdn.log"), RecordOf("Mar", 2003));
  ASSERT_EQ(::mkfifo(dir.File("isdn.log.3").c_str(), 0600), 0);
  int writer = ::open(dir.File("isdn.log.3").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  int pid = testing::SpawnZevranto(dir.Path, {"--format=csv"}, {}, out[1]);
  ::close(out[1]);
  ASSERT_TRUE(HasOpen(pid, dir.File("isdn.log"))) << "the program never opened the bare log";
  ASSERT_TRUE(testing::WaitUntilBlocked(pid)) << "the program never waited on generation 3";
  for (const char* from : {"isdn.log.3", "isdn.log.2", "isdn.log.1", "isdn.log"}) {
    std::string to = std::string(from) == "isdn.log" ? "isdn.log.1" : std::string(from, 9) + char(from[9] + 1);
    ASSERT_EQ(std::rename(dir.File(from).c_str(), dir.File(to).c_str()), 0) << from;
  }
  WriteFile(dir.File("isdn.log"), RecordOf("Apr", 2003));
  std::string last = RecordOf("Dec", 2002);
  ASSERT_EQ(::write(writer, last.data(), last.size()), static_cast<ssize_t>(last.size()));
  ::close(writer);
  ProgramResult result;
  result.Output = testing::ReadAll(out[0]);
  ::close(out[0]);
  testing::WaitForExit(pid, result);
  EXPECT_EQ(result.Output,
            "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n"
            "month,2002,Dec,1,0,1,0,0,0,0,2002-12\nyear,2002,,1,0,1,0,0,0,0,2002\n"
            "month,2003,Jan,1,0,1,0,0,0,0,2003-01\nmonth,2003,Feb,1,0,1,0,0,0,0,2003-02\n"
            "month,2003,Mar,1,0,1,0,0,0,0,2003-03\nyear,2003,,3,0,3,0,0,0,0,2003\n");
  EXPECT_EQ(result.ExitStatus, 0);
}

// Every generation is opened at the start: one that finds no descriptor free then is
// opened again at its turn, when the ones before it are closed. A FIFO without a writer
// holds nothing back and reads as empty.
TEST(Faults, GenerationsThatFindNoDescriptorAreOpenedAtTheirTurn) {
#ifdef ZEVRANTO_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime takes descriptors of its own";
#endif
  if (std::getenv("ZEVRANTO_WRAPPER")) GTEST_SKIP() << "the wrapper takes descriptors of its own";
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep"};
  for (int generation = 9; generation >= 1; --generation)
    WriteFile(dir.File("isdn.log." + std::to_string(generation)), RecordOf(months[9 - generation], 2003));
  ASSERT_EQ(::mkfifo(dir.File("isdn.log").c_str(), 0600), 0);
  ProgramResult plenty = testing::RunZevranto(dir.Path, {"--format=csv"});
  ProgramResult few = testing::RunZevranto(dir.Path, {"--format=csv"}, {}, {.Ulimit = "-n 8"});
  EXPECT_EQ(plenty.ExitStatus, 0) << plenty.Errors;
  EXPECT_NE(plenty.Output.find("month,2003,Sep,"), std::string::npos) << plenty.Output;
  EXPECT_EQ(few.Output, plenty.Output);
  EXPECT_EQ(few.Errors, "");
  EXPECT_EQ(few.ExitStatus, 0);
}

// Memory that runs out, at the start (the program's name, the output buffer, the read
// block, the renderer) or in the run (a connection's entry): whatever the limit, the run
// ends with the "Out of memory" report and status 1, or not at all (status 127: the
// dynamic loader could not load the program), never by a signal.
TEST(Faults, RunningOutOfMemoryEndsInTheReport) {
#ifdef ZEVRANTO_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
  if (std::getenv("ZEVRANTO_WRAPPER") || testing::UnderEmulation()) GTEST_SKIP() << "the limit would hold the wrapper";
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  std::string log;
  for (int i = 0; i < 20000; ++i)
    log += "Sun, Jun 29 23:59:59 2003 CN=\"net" + std::to_string(i) + "\" DISC=0 RX=1 TX=2 TT=3 ERR=0\r\n";
  WriteFile(dir.File("isdn.log"), log);
  int reports = 0, complete = 0;
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--per-connection"}, {"--format=json"}}) {
    for (int limit = 4000; limit <= 16000; limit += 40) {
      SCOPED_TRACE("ulimit -v " + std::to_string(limit) + (args.empty() ? "" : " " + args[0]));
      ProgramResult result = testing::RunZevranto(dir.Path, args, {}, {.Ulimit = "-v " + std::to_string(limit)});
      if (result.ExitStatus == 127) {
        EXPECT_TRUE(result.Errors.find("while loading shared libraries") != std::string::npos ||
                    result.Errors.find("cannot allocate TLS") != std::string::npos)
            << result.Errors;
        continue;
      }
      if (result.ExitStatus == 0) {
        ++complete;
        continue;
      }
      ASSERT_EQ(result.ExitStatus, 1) << result.Errors;
      EXPECT_EQ(result.Errors, "zevranto: Out of memory\n");
      if (args.empty() || args[0] != "--format=json") {
        EXPECT_EQ(testing::Masked(result.Output.substr(result.Output.rfind("Exception "))),
                  "Exception EOutOfMemory in module zevranto at ADDRESS.\r\nOut of memory.");
      } else {
        EXPECT_EQ(result.Output, "");
      }
      ++reports;
    }
  }
  EXPECT_GT(reports, 0) << "no limit ran the program out of memory";
  EXPECT_GT(complete, 0) << "no limit let the program finish";
}

// Every record in a month of its own: about size bytes, a row per record, which JSON keeps
// whole to the end.
std::string MonthPerRecordLog(std::size_t size) {
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string log;
  for (int year = 1000; log.size() < size; ++year)
    for (const char* month : months)
      log.append("Sun, ")
          .append(month)
          .append(" 29 23:59:59 ")
          .append(std::to_string(year))
          .append(" CN=\"net\" DISC=0 RX=1 TX=2 TT=3 ERR=0\r\n");
  return log;
}

// The same with many threads, many of which run out at once: the new-handler's reserve was
// freed twice, and now and then a run died by SIGSEGV, SIGABRT or "Access violation". The
// limits run from where the program can hardly start to where it has enough, so that some
// run out in the threads and some after them (a large JSON document goes into a file).
TEST(Faults, RunningOutOfMemoryOnManyThreadsEndsInTheReport) {
#ifdef ZEVRANTO_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
  if (std::getenv("ZEVRANTO_WRAPPER") || testing::UnderEmulation()) GTEST_SKIP() << "the limit would hold the wrapper";
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), MonthPerRecordLog(std::size_t{4} << 20));
  struct Row {
    const char* format;
    int from, to, step;  // limits, KiB
  };
  int reports = 0;
  for (const Row& row : {Row{"--format=table", 5000, 12000, 250}, Row{"--format=json", 5000, 14000, 250}}) {
    for (int limit = row.from; limit <= row.to; limit += row.step) {
      SCOPED_TRACE(std::string(row.format) + " under ulimit -v " + std::to_string(limit));
      ProgramResult result =
          testing::RunZevranto(dir.Path, {"--jobs=16", row.format}, {}, {.Ulimit = "-v " + std::to_string(limit)});
      if (result.ExitStatus == 0 || result.ExitStatus == 127) continue;  // enough, or not even loaded
      ASSERT_EQ(result.ExitStatus, 1) << result.Errors;
      EXPECT_EQ(result.Errors, "zevranto: Out of memory\n");
      if (std::string_view(row.format) == "--format=json") {
        EXPECT_EQ(result.Output, "");
      } else {
        EXPECT_EQ(testing::Masked(result.Output.substr(result.Output.rfind("Exception "))),
                  "Exception EOutOfMemory in module zevranto at ADDRESS.\r\nOut of memory.");
      }
      ++reports;
    }
  }
  EXPECT_GT(reports, 0) << "no limit ran the program out of memory";
}

// Every record of one of 40,000 connections, picked at random: about size bytes.
std::string ManyNamesLog(std::size_t size) {
  std::string log;
  std::uint32_t state = 1;
  while (log.size() < size) {
    state = state * 1103515245 + 12345;
    log.append("Sun, Oct 29 23:59:59 2002 CN=\"net")
        .append(std::to_string((state >> 16) % 40000))
        .append("\" DISC=0 RX=1 TX=2 TT=3 ERR=0\r\n");
  }
  return log;
}

// Under a limit of address space at which one job counts the log, every number of jobs
// counts it, to the same bytes: the threads' arenas and stacks took 70 MiB each, and memory
// that runs out while they run sends the pass back to one job from the piece reached. Per
// connection, the pieces' names were left in the heap among the names kept, which JSON's
// document then lacked (2.5 MiB more at two jobs than at one). The chart's drawing threads
// took the room that one job's drawing needed.
TEST(Faults, ALimitAtWhichOneJobCountsTheLogServesEveryNumberOfJobs) {
#ifdef ZEVRANTO_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
  if (std::getenv("ZEVRANTO_WRAPPER") || testing::UnderEmulation()) GTEST_SKIP() << "the limit would hold the wrapper";
  struct Row {
    const char* name;
    std::string log;
    std::vector<std::string> args;
    int above;  // KiB above the least of one job at which many succeed every time
  };
  const Row rows[] = {
      {"a month per record", MonthPerRecordLog(std::size_t{4} << 20), {"--format=json"}, 1024},
      {"many connections", ManyNamesLog(std::size_t{4} << 20), {"--format=json", "--per-connection"}, 2048},
      {"a bar per record", MonthPerRecordLog(std::size_t{4} << 20), {"--format=svg"}, 1024},
      {"a bar per connection", ManyNamesLog(std::size_t{4} << 20), {"--format=svg", "--per-connection"}, 2048},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    WriteFile(dir.File("isdn.cfg"), kCfg);
    WriteFile(dir.File("isdn.log"), row.log);
    auto run = [&](int jobs, int limit) {
      std::vector<std::string> args = row.args;
      args.push_back("--jobs=" + std::to_string(jobs));
      return testing::RunZevranto(dir.Path, args, {}, {.Ulimit = "-v " + std::to_string(limit)});
    };
    // The least limit (KiB) at which one job succeeds, within 64 KiB; then a little and much
    // above it. (Just above it, many jobs may still fail now and then: the heap keeps what
    // their small blocks took, and per connection the merge's copies of the new names.)
    int fails = 4000, succeeds = 1 << 20;
    while (succeeds - fails > 64) {
      int limit = (fails + succeeds) / 2;
      (run(1, limit).ExitStatus == 0 ? succeeds : fails) = limit;
    }
    ASSERT_LT(succeeds, 1 << 20) << "one job never counted the log";
    for (int limit : {succeeds + row.above, succeeds + 4096}) {
      ProgramResult one = run(1, limit);
      ASSERT_EQ(one.ExitStatus, 0) << "ulimit -v " << limit << ": " << one.Errors;
      for (int jobs : {2, 4, 8, 16}) {
        SCOPED_TRACE("ulimit -v " + std::to_string(limit) + " --jobs=" + std::to_string(jobs));
        ProgramResult many = run(jobs, limit);
        EXPECT_EQ(many.ExitStatus, 0) << many.Errors;
        EXPECT_TRUE(many.Output == one.Output) << "the bytes differ from one job's";
      }
    }
  }
}

// The grouped number at position at of the statistics line.
long GroupedCount(const std::string& statistics, std::size_t at) {
  std::string digits;
  for (; at < statistics.size() && statistics[at] != ' '; ++at)
    if (statistics[at] != ',') digits += statistics[at];
  return digits.empty() ? -1 : std::stol(digits);
}

TEST(Faults, ALogThatGrowsWhileItIsReadIsCountedWhole) {
  constexpr std::size_t kInitial = 400000, kAppended = 20000;
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), Records(kInitial));
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  int pid = testing::SpawnZevranto(dir.Path, {}, {}, fds[1]);
  ::close(fds[1]);
  std::thread dialer([&] {
    int log = ::open(dir.File("isdn.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    for (std::size_t i = 0; i < kAppended; ++i)
      if (::write(log, kRecord.data(), kRecord.size()) != static_cast<ssize_t>(kRecord.size())) break;
    ::close(log);
  });
  std::string output = testing::ReadAll(fds[0]);
  dialer.join();
  ::close(fds[0]);
  ProgramResult result;
  testing::WaitForExit(pid, result);
  ASSERT_EQ(result.ExitStatus, 0) << output;
  std::string statistics = StatisticsLine(output);
  long read = GroupedCount(statistics, 0);
  long processed = GroupedCount(statistics, statistics.find("read, ") + 6);
  EXPECT_GE(read, static_cast<long>(kInitial));
  EXPECT_LE(read, static_cast<long>(kInitial + kAppended));
  EXPECT_EQ(processed, read);
}

TEST(Faults, ALogThatShrinksWhileItIsReadEndsCleanly) {
  TempDir dir;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), Records(400000));
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  int pid = testing::SpawnZevranto(dir.Path, {}, {}, fds[1]);
  ::close(fds[1]);
  ASSERT_EQ(::truncate(dir.File("isdn.log").c_str(), 1000 * static_cast<off_t>(kRecord.size()) + 7), 0);
  std::string output = testing::ReadAll(fds[0]);
  ::close(fds[0]);
  ProgramResult result;
  testing::WaitForExit(pid, result);
  EXPECT_EQ(result.ExitStatus, 0) << output;
  EXPECT_NE(StatisticsLine(output), "");
}

// Every case ends with a record after its degenerate bytes, so that the one long line is
// seen whole.
struct DegenerateCase {
  const char* name;
  std::size_t pieces;
  std::string (*piece)(std::mt19937&);
  std::string_view statistics;
};

TEST(Faults, DegenerateFilesGiveTrueCountsInBoundedMemory) {
  const DegenerateCase cases[] = {
      {"NUL bytes", 16, [](std::mt19937&) { return std::string(1 << 16, '\0'); }, "1 lines read, 1 lines processed"},
      // No LF, CR or Ctrl-Z among the random bytes, so the whole file is one line.
      {"random bytes", 64,
       [](std::mt19937& random) {
         std::string bytes(1 << 16, '\0');
         for (char& c : bytes) {
           do c = static_cast<char>(random());
           while (c == '\n' || c == '\r' || c == '\x1A');
         }
         return bytes;
       },
       "1 lines read, 1 lines processed"},
      {"no line end at all", 5, [](std::mt19937&) { return std::string(60000, 'y'); },
       "1 lines read, 1 lines processed"},
      {"a single line of 100 MB", 100, [](std::mt19937&) { return std::string(1 << 20, 'x') + " "; },
       "1 lines read, 1 lines processed"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir.File("isdn.cfg"), kCfg);
    std::mt19937 random(20030629);
    std::size_t size = 0;
    {
      std::ofstream log(dir.File("isdn.log"), std::ios::binary);
      for (std::size_t i = 0; i < c.pieces; ++i) {
        std::string piece = c.piece(random);
        log << piece;
        size += piece.size();
      }
      log << "DISC=0 RX=5";
    }
    ProgramResult result = testing::RunZevranto(dir.Path, {});
    EXPECT_EQ(result.ExitStatus, 0) << c.name;
    std::string statistics = StatisticsLine(result.Output);
    EXPECT_EQ(statistics.substr(0, c.statistics.size()), c.statistics) << c.name;
#if defined(ZEVRANTO_SANITIZED)
    continue;  // the sanitizers' shadow memory says nothing about the program's own
#endif
    if (testing::UnderEmulation()) {
      std::printf("the memory bound of '%s' is checked natively only: the emulator's own memory counts here\n", c.name);
      continue;
    }
    long peak = testing::PeakResidentKiB(dir.Path);
    if (peak < 0) {
      std::printf("/usr/bin/time is missing: the memory bound of '%s' is not measured\n", c.name);
      continue;
    }
    // The line buffer grows by doubling, so a line may take up to twice its length.
    EXPECT_LT(peak, static_cast<long>(size / 1024) * 3 / 2 + 8 * 1024) << c.name << ": memory beyond the longest line";
  }
}

// A log whose every record ends a row, January and February by turns: with 70000 records,
// some MiB of document in every machine format (of bars, in the SVG), past the bound that
// a document keeps in memory.
std::string RowPerRecord(std::size_t records) {
  std::string log;
  for (std::size_t i = 0; i < records; ++i) log += RecordOf(i % 2 ? "Feb" : "Jan", 2003);
  return log;
}
constexpr std::size_t kRecordsPastTheBound = 70000;
const char* const kMachineFormats[] = {"--format=csv", "--format=json", "--format=svg"};

// A run whose standard output is the file "out" in dir.
ProgramResult RunIntoFile(const TempDir& dir, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env) {
  int out = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int errors[2];
  if (out < 0 || ::pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("no file or pipe");
  testing::SpawnOptions options;
  options.StderrFd = errors[1];
  int pid = testing::SpawnZevranto(dir.Path, args, env, out, options);
  ::close(out);
  ::close(errors[1]);
  ProgramResult result;
  result.Errors = testing::ReadAll(errors[0]);
  ::close(errors[0]);
  testing::WaitForExit(pid, result);
  int in = ::open(dir.File("out").c_str(), O_RDONLY | O_CLOEXEC);
  result.Output = testing::ReadAll(in);
  ::close(in);
  return result;
}

// A document that has gone on into its temporary file is still all or nothing: a failure
// at the log's end leaves standard output empty, a file as well as a pipe.
TEST(Faults, AMachineDocumentPastTheBoundWritesNothingWhenTheRunFails) {
  TempDir dir, temporary;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"),
            RowPerRecord(kRecordsPastTheBound) + testing::Disc("Sun, Mar 02 10:00:00 2003", "net", "RX=12a"));
  const std::string line = "zevranto: isdn.log:" + std::to_string(kRecordsPastTheBound + 1) +
                           ": '12a' is not a valid floating point value\n";
  const std::map<std::string, std::string> env = {{"TMPDIR", temporary.Path}};
  for (const char* format : kMachineFormats) {
    for (bool toFile : {true, false}) {
      SCOPED_TRACE(std::string(format) + (toFile ? " into a file" : " into a pipe"));
      ProgramResult result = toFile ? RunIntoFile(dir, {format}, env) : testing::RunZevranto(dir.Path, {format}, env);
      EXPECT_EQ(result.Output.size(), 0u);
      EXPECT_EQ(result.Errors, line);
      EXPECT_EQ(result.ExitStatus, 1);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(temporary.Path)) << "a temporary file left a name";
}

// A tmpfs of 64 KiB on path while it lives; Mounted is false where this process may not
// mount one (not root, or no CAP_SYS_ADMIN).
struct SmallFileSystem {
  std::string Path;
  bool Mounted = false;
  explicit SmallFileSystem(std::string path) : Path(std::move(path)) {
    Mounted = ::mkdir(Path.c_str(), 0700) == 0 && ::mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallFileSystem() {
    if (Mounted) ::umount2(Path.c_str(), MNT_DETACH);
  }
};

// The temporary file's directory: $TMPDIR when it is set and not empty, else /tmp. A file
// that takes no more ends the run with a line that names the directory, quoted; where no
// file can be made, the document stays in memory (standard output is a pipe here, which a
// file-size limit does not hold).
TEST(Faults, ATemporaryFileThatTakesNoMoreEndsTheRun) {
  TempDir dir, temporary;
  SmallFileSystem full(temporary.File("full"));
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), RowPerRecord(kRecordsPastTheBound));
  const std::string escaped = temporary.File("tmp\x1b[2J");
  ASSERT_EQ(::mkdir(escaped.c_str(), 0700), 0);
  auto line = [](std::string_view quoted, std::string_view message) {
    return "zevranto: cannot keep the report in '" + std::string(quoted) + "': " + std::string(message) + "\n";
  };
  struct Row {
    const char* name;
    std::map<std::string, std::string> env;
    std::string ulimit;
    std::string errors;  // empty: the whole document, status 0
  };
  const Row rows[] = {
      {"a file-size limit", {{"TMPDIR", temporary.Path}}, "-f 100", line(temporary.Path, "I/O error 27")},
      {"an escape in the directory's name",
       {{"TMPDIR", escaped}},
       "-f 100",
       line(temporary.Path + "/tmp\\e[2J", "I/O error 27")},
      {"no TMPDIR: /tmp", {}, "-f 100", line("/tmp", "I/O error 27")},
      {"an empty TMPDIR: /tmp", {{"TMPDIR", ""}}, "-f 100", line("/tmp", "I/O error 27")},
      {"a full file system", {{"TMPDIR", full.Path}}, "", line(full.Path, "Disk full")},
      {"a directory that is not there: the document stays in memory",
       {{"TMPDIR", temporary.File("not there")}},
       "-f 100",
       ""},
  };
  for (const char* format : kMachineFormats) {
    ProgramResult whole = testing::RunZevranto(dir.Path, {format}, {{"TMPDIR", temporary.Path}});
    ASSERT_EQ(whole.ExitStatus, 0) << whole.Errors;
    ASSERT_GT(whole.Output.size(), std::size_t{2} << 20) << format;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(format) + ", " + row.name);
      // A limit would hold a wrapper such as valgrind, which writes files of its own.
      if (!row.ulimit.empty() && std::getenv("ZEVRANTO_WRAPPER")) continue;
      if (row.env.count("TMPDIR") && row.env.at("TMPDIR") == full.Path && !full.Mounted) {
        std::printf("no tmpfs could be mounted here: '%s' is not tried\n", row.name);
        continue;
      }
      ProgramResult result = testing::RunZevranto(dir.Path, {format}, row.env, {.Ulimit = row.ulimit});
      EXPECT_EQ(result.Errors, row.errors);
      EXPECT_EQ(result.ExitStatus, row.errors.empty() ? 0 : 1);
      if (row.errors.empty()) EXPECT_TRUE(result.Output == whole.Output) << "not the same document";
      else EXPECT_EQ(result.Output.size(), 0u);
    }
  }
}

// Under a file-size limit a document that has gone on into files fails or is whole alike at
// every number of jobs, wherever its bytes stood, in the document's file, the pieces' own or
// memory: at limits from well below its size (and below the bound of its memory) to just
// above it.
TEST(Faults, AFileSizeLimitEndsTheRunAtEveryNumberOfJobsAlike) {
  if (std::getenv("ZEVRANTO_WRAPPER")) GTEST_SKIP() << "a limit would hold the wrapper's own files";
  TempDir dir, temporary;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), RowPerRecord(kRecordsPastTheBound));
  const std::map<std::string, std::string> env = {{"TMPDIR", temporary.Path}};
  const std::string tooLarge = "zevranto: cannot keep the report in '" + temporary.Path + "': I/O error 27\n";
  for (const char* format : kMachineFormats) {
    ProgramResult whole = testing::RunZevranto(dir.Path, {format, "--jobs=1"}, env);
    ASSERT_EQ(whole.ExitStatus, 0) << whole.Errors;
    const std::size_t kib = whole.Output.size() / 1024;
    bool failed = false;
    const std::size_t belowTheBound = TemporaryPlace::kBound / 1024 - 48;
    for (std::size_t limit : {kib / 2, belowTheBound, kib, kib + 1}) {
      const std::string ulimit = "-f " + std::to_string(limit);
      ProgramResult one = testing::RunZevranto(dir.Path, {format, "--jobs=1"}, env, {.Ulimit = ulimit});
      if (one.ExitStatus != 0) {
        EXPECT_EQ(one.Errors, tooLarge);
        EXPECT_EQ(one.Output.size(), 0u);
        failed = true;
      } else {
        EXPECT_TRUE(one.Output == whole.Output) << format << ", ulimit " << ulimit;
      }
      for (const char* jobs : {"--jobs=2", "--jobs=8"}) {
        SCOPED_TRACE(std::string(format) + " " + jobs + ", ulimit " + ulimit);
        ProgramResult many = testing::RunZevranto(dir.Path, {format, jobs}, env, {.Ulimit = ulimit});
        EXPECT_EQ(many.ExitStatus, one.ExitStatus);
        EXPECT_EQ(many.Errors, one.Errors);
        EXPECT_TRUE(many.Output == one.Output) << "not the document of --jobs=1";
      }
    }
    EXPECT_TRUE(failed) << format << ": no limit was too small";
  }
}

// The copy of a document to a pipe that nobody reads waits for room as every write does:
// an interrupt ends the run within the second, a document in its temporary file and one in
// memory alike, and what the pipe took is the document's start.
TEST(Faults, ASignalWhileADocumentWaitsForRoomEndsTheRun) {
  TempDir dir, temporary;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), RowPerRecord(kRecordsPastTheBound));
  const ProgramResult whole = testing::RunZevranto(dir.Path, {"--format=csv"});
  ASSERT_EQ(whole.ExitStatus, 0);
  struct Row {
    int signal;
    std::string errors;
    int exitStatus;
  };
  const Row rows[] = {{SIGINT, "zevranto: Control-C hit\n", 1}, {SIGTERM, "", 128 + SIGTERM}};
  for (const char* kept : {"in the file", "in memory"}) {
    // A wrapper such as valgrind keeps files of its own in $TMPDIR, and cannot start without it.
    if (std::string(kept) == "in memory" && std::getenv("ZEVRANTO_WRAPPER")) continue;
    std::map<std::string, std::string> env = {
        {"TMPDIR", std::string(kept) == "in memory" ? temporary.File("not there") : temporary.Path}};
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(kept) + ", " + strsignal(row.signal));
      int out[2], errors[2];
      ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
      ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
      testing::SpawnOptions options;
      options.StderrFd = errors[1];
      int pid = testing::SpawnZevranto(dir.Path, {"--format=csv"}, env, out[1], options);
      ::close(out[1]);
      ::close(errors[1]);
      ASSERT_TRUE(PipeHolds(out[0], 60000)) << "the document never filled the pipe";
      ASSERT_TRUE(testing::WaitUntilBlocked(pid)) << "the program never waited for room";
      auto start = std::chrono::steady_clock::now();
      ::kill(pid, row.signal);
      ProgramResult result;
      result.Errors = testing::ReadAll(errors[0]);
      testing::WaitForExit(pid, result);
      auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      result.Output = testing::ReadAll(out[0]);
      ::close(out[0]);
      ::close(errors[0]);
      EXPECT_LT(seconds, testing::UnderEmulation() ? 10.0 : 3.0) << "the run did not end in bounded time";
      EXPECT_EQ(result.Errors, row.errors);
      EXPECT_EQ(result.ExitStatus, row.exitStatus);
      EXPECT_LT(result.Output.size(), whole.Output.size());
      EXPECT_TRUE(result.Output == whole.Output.substr(0, result.Output.size())) << "not the document's start";
    }
  }
}

// However long the document, a machine format takes the memory of the table and the bound
// on a document in memory, not the document's (at one job: the pieces' memory is another
// matter).
TEST(Faults, AMachineFormatTakesFlatMemory) {
#if defined(ZEVRANTO_SANITIZED)
  GTEST_SKIP() << "the sanitizers' shadow memory says nothing about the program's own";
#endif
  if (testing::UnderEmulation() || std::getenv("ZEVRANTO_WRAPPER"))
    GTEST_SKIP() << "the emulator's or the wrapper's own memory counts here";
  TempDir dir, temporary;
  WriteFile(dir.File("isdn.cfg"), kCfg);
  WriteFile(dir.File("isdn.log"), RowPerRecord(250000));
  const std::map<std::string, std::string> env = {{"TMPDIR", temporary.Path}};
  long table = testing::PeakResidentKiB(dir.Path, {"--jobs=1"}, env);
  if (table < 0) GTEST_SKIP() << "/usr/bin/time is missing: the memory is not measured";
  for (const char* format : kMachineFormats) {
    long peak = testing::PeakResidentKiB(dir.Path, {"--jobs=1", format}, env);
    EXPECT_LT(peak, table + 4 * 1024) << format << ": memory that grows with the document";
  }
}

}  // namespace
}  // namespace zevranto
