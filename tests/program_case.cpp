/*
 * Runs a row of the end-to-end table as a process of its own and compares what it prints and its
 * exit status with the row. Both entry points go through ExpectTheRun, which writes the row's
 * files, settles arguments, locales and clock, and only then starts the program; they differ in
 * the executable and in the options put in front.
 */
#include "program_case.h"

#include <cstdlib>
#include <sstream>

#include "test_support.h"

namespace zevranto::testing {

// googletest finds this by argument-dependent lookup when it prints a parameter; without it the
// raw bytes would be shown.
void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

std::string ProgramCaseName(const ::testing::TestParamInfo<ProgramCase>& info) { return TestName(info.param.name); }

namespace {

// Under qemu the guest's loader cannot preload the host's libfaketime (qemu itself has it)
// and says so on standard error.
std::string WithoutPreloadLine(const std::string& errors) {
  std::istringstream lines(errors);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find("LD_PRELOAD cannot be preloaded") == std::string::npos) kept += line + "\n";
  return kept;
}

// The row's run, from the given build with the options first before the row's own.
void ExpectTheRun(const ProgramCase& c, const std::string& executable, const std::vector<std::string>& first) {
  TempDir dir;
  WriteFiles(dir, c.files);
  std::vector<std::string> args = first;
  for (const std::string& arg : c.args) args.push_back(arg == "@dir" ? dir.Path : arg);
  // With -C first, that option alone has to lead the run to the row's files.
  bool elsewhere = !c.args.empty() && c.args[0] == "-C";
  std::map<std::string, std::string> env = c.env;
  ASSERT_TRUE(WithLocales(env)) << "localedef is missing (tests/setup installs the locales package)";
  SpawnOptions options;
  options.Executable = executable;
  if (!c.now.empty()) {
#ifdef ZEVRANTO_SANITIZED
    // libfaketime is preloaded before the sanitizer's runtime.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The variable stays set for the rows that follow in this process, so the search keeps it from
    // being extended again each time.
    if (asan.find("verify_asan_link_order=0") == std::string::npos)
      ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
#endif
    options.Under = {"/usr/bin/faketime", c.now};
    // The option has to stand before the time: /usr/bin/faketime -f NOW.
    if (c.clockStandsStill) options.Under.insert(options.Under.begin() + 1, "-f");
  }
  ProgramResult result = RunZevranto(elsewhere ? "/" : dir.Path, args, env, options);
  if (c.output == "@help") {
    // rfind from position 0 tests the prefix alone, so the rest of the help text can change
    // without touching the row.
    EXPECT_EQ(result.Output.rfind("Usage: zevranto [OPTION]... [CONNECTION-NAME]\n", 0), 0u) << result.Output;
  } else if (c.output != "@table") {
    EXPECT_EQ(Masked(result.Output), c.output);
  }
  EXPECT_EQ(c.now.empty() ? result.Errors : WithoutPreloadLine(result.Errors), c.errors);
  EXPECT_EQ(result.ExitStatus, c.exitStatus);
}

}  // namespace

void ExpectTheRow(const ProgramCase& c) { ExpectTheRun(c, c.smallPieces ? ZEVRANTO_SMALL_PIECES_EXE : "", {}); }

void ExpectTheRowInPieces(const ProgramCase& c) {
  if (!c.notInPieces.empty()) GTEST_SKIP() << c.notInPieces;
  for (const char* jobs : {"--jobs=2", "--jobs=4"}) {
    SCOPED_TRACE(jobs);
    ExpectTheRun(c, ZEVRANTO_SMALL_PIECES_EXE, {jobs});
  }
}

}  // namespace zevranto::testing
