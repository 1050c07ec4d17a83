// Shared fixtures: temporary program directories, captured console output and runs of
// the built executable.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "io/output.h"

namespace zevranto::testing {

// A fresh directory, removed with everything in it at the end of the test.
struct TempDir {
  std::string Path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(std::string_view name) const { return Path + "/" + std::string(name); }
};

void WriteFile(const std::string& path, std::string_view bytes);

// Each file by its name in dir, directories made as needed.
void WriteFiles(const TempDir& dir, const std::map<std::string, std::string>& files);

// A row's name as a test name: every byte but a letter or a digit becomes "_".
std::string TestName(std::string_view rowName);

// An output that writes into an in-memory file, and what was written to it.
struct CapturedOutput {
  int Fd;
  Output Out;
  explicit CapturedOutput(bool lineBuffered = false);
  ~CapturedOutput();
  std::string Text();  // hands over what is buffered, then reads everything written
  std::string Written();  // what the system has received so far
};

struct ProgramResult {
  std::string Output;
  std::string Errors;  // standard error
  int ExitStatus = -1;  // 128 + signal number when a signal ended it
};

// How a run may differ from the plain one.
struct SpawnOptions {
  // As root, without the capabilities that bypass file permissions, so that a file of
  // mode 000 cannot be read, as for any user.
  bool WithoutPermissionOverride = false;
  int StderrFd = -1;  // where standard error goes; -1: the test's own
  std::string Ulimit = {};  // options of the shell's ulimit for the run, as "-f 1"; empty: none
  std::string Executable = {};  // the program to run; empty: the built zevranto
  std::vector<std::string> Under = {};  // a command the run goes through first, as faketime and its time
};

// Starts the built zevranto in dir with stdoutFd as its standard output; the environment
// is cleared except for PATH and the given variables. Where ZEVRANTO_WRAPPER is set (say
// to "valgrind --error-exitcode=99 -q"), the program runs under that command.
int SpawnZevranto(const std::string& dir, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, int stdoutFd, SpawnOptions options = {});

// Whether the program runs under the emulator of a cross build.
bool UnderEmulation();

// Why times measured here say nothing of the program's own (an emulator, a wrapper such as
// valgrind, a sanitizer), for a timing test to skip; empty where they do.
std::string WhyTimesSayNothing();

// The state letter of /proc/PID/stat ('R', 'S', 'Z' ...), or '?' where it cannot be read.
char State(int pid);

// Whether the process's main thread sleeps in a call that waits for a descriptor (read,
// write, poll, ppoll, select, pselect6), as the system shows it (under qemu-user the host's
// call, which the emulator makes for the program's), waiting for that within half a minute.
bool WaitUntilBlocked(int pid);

// Whether the process has taken the signal (it is no longer pending) and then sleeps in such
// a call or has ended, within half a minute.
bool WaitUntilSignalTaken(int pid, int signal);

// Waits for the process and fills in its ExitStatus.
void WaitForExit(int pid, ProgramResult& result);

// The peak resident memory of a run in dir, as GNU time measures it (it starts the
// program from a small process of its own); -1 where /usr/bin/time is missing.
long PeakResidentKiB(const std::string& dir, const std::vector<std::string>& args = {},
                     const std::map<std::string, std::string>& env = {});

// Everything the descriptor yields until its end.
std::string ReadAll(int fd);

// Runs the built zevranto to its end and collects its standard output and error.
ProgramResult RunZevranto(const std::string& dir, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {}, SpawnOptions options = {});

// Runs it with a terminal as its standard output; Output holds what the terminal showed.
ProgramResult RunZevrantoOnTerminal(const std::string& dir, const std::vector<std::string>& args);

// The output with the elapsed milliseconds and code addresses replaced by fixed marks.
std::string Masked(std::string_view output);

// A disconnect record of the connection name (put in double quotes) in the dialer's layout,
// CR LF ended: "STAMP CN="NAME" DISC=0 COUNTERS".
std::string Disc(std::string_view stamp, std::string_view name, std::string_view counters);

// Lines joined with CR LF, each ended by it.
std::string CrLf(const std::vector<std::string_view>& lines);

// The configuration file of most tests: the log is isdn.log beside it.
inline const std::string kCfg = "LogFile: isdn.log\r\n";

// Env with each value "@locales" replaced by LocaleDir(); false where localedef is missing.
bool WithLocales(std::map<std::string, std::string>& env);

// A directory holding de_DE.UTF-8, fr_FR.UTF-8 and ps_AF.UTF-8 built with localedef, or empty where
// localedef is missing; built once per test program.
const std::string& LocaleDir();

}  // namespace zevranto::testing
