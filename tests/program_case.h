// The program's end-to-end rows: a run in a directory of its own files, what it must print
// and how it must end, run as it is and in small pieces at several jobs.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zevranto::testing {

struct ProgramCase {
  std::string name;
  std::vector<std::string> args;  // "@dir": the run's directory; first "-C": the run starts in /
  // Standard output, the elapsed milliseconds and code addresses masked; "@table": not
  // compared; "@help": the help text.
  std::string output;
  std::string errors;  // standard error
  int exitStatus = 0;
  std::map<std::string, std::string> files = {};
  std::map<std::string, std::string> env = {};  // a value "@locales": the suite's own locale directory
  bool smallPieces = false;  // the plain run too from the build of pieces of 64 bytes
  std::string now = {};  // the clock, as faketime takes it; empty: the real one
  std::string notInPieces = {};  // why the row is not run in pieces; empty: it is
  bool clockStandsStill = false;  // faketime's clock stays at now rather than going on from there
};

void PrintTo(const ProgramCase& c, std::ostream* out);

// The row's name as its test's name.
std::string ProgramCaseName(const ::testing::TestParamInfo<ProgramCase>& info);

// The row's run as it is.
void ExpectTheRow(const ProgramCase& c);

// The row's run from the build of pieces of 64 bytes, whose machine documents go on into
// their temporary file past 64 bytes, at two and at four jobs: the same.
void ExpectTheRowInPieces(const ProgramCase& c);

}  // namespace zevranto::testing
