// Shared fixtures: temporary program directories, captured console output and runs of
// the built executable.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "run/console.h"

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

// A console that writes into an in-memory file, and what was written to it.
struct CapturedConsole {
  Console Out;
  CapturedConsole();
  ~CapturedConsole();
  std::string Text();
};

struct ProgramResult {
  std::string Output;
  int ExitStatus = -1;  // 128 + signal number when a signal ended it
};

// Runs the built zevranto in dir with the given arguments; the environment is cleared
// except for PATH and the given variables.
ProgramResult RunZevranto(const std::string& dir, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {});

// The output with the elapsed milliseconds and code addresses replaced by fixed marks.
std::string Masked(std::string_view output);

// Lines joined with CR LF, each ended by it.
std::string CrLf(const std::vector<std::string_view>& lines);

// A directory holding de_DE.UTF-8 and fr_FR.UTF-8 built with localedef, or empty where
// localedef is missing; built once per test program.
const std::string& LocaleDir();

}  // namespace zevranto::testing
