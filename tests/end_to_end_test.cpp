// The whole program, run in a directory of its own: every byte of standard output (only
// the elapsed milliseconds and code addresses masked), of standard error and the exit status.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_case.h"
#include "test_support.h"

namespace zevranto {
namespace {

using testing::CrLf;

using Case = testing::ProgramCase;
using testing::ProgramCaseName;

// Each row its own test, named after it.
class EndToEnd : public ::testing::TestWithParam<Case> {};

// Both tests of this suite run on the rows of all tables instantiated below, so the expected bytes
// of a new row have to hold for the plain run and for the run in pieces alike.
TEST_P(EndToEnd, PrintsExactlyTheExpectedBytes) { testing::ExpectTheRow(GetParam()); }

// Rows, totals and the number of a failing line must not depend on where the log is divided: a
// month or day that is cut in two still has to come out as one row.
TEST_P(EndToEnd, PrintsTheSameInSmallPiecesAtTwoAndFourJobs) { testing::ExpectTheRowInPieces(GetParam()); }

// Rows that use this configuration find their log as isdn.log and its older generations as
// isdn.log.1 to isdn.log.9; messages on standard error show the name as it is written here.
const std::string kTarvikCfg = "[Tarvik]\r\nPort: COM2\r\nLogFile: isdn.log\r\n";

// What the text report prints first, even when isdn.cfg turns out to be missing. An empty
// connection gives the same line as none at all, which is how a run with an empty word as its
// argument is expected to look. The CSV and JSON rows have no banner.
std::string Banner(std::string_view connection = {}) {
  std::string filter = connection.empty() ? "All connections regardless of connection names:"
                                          : "Connections logged as \"" + std::string(connection) + "\":";
  return CrLf({"Zevranto beta 0.3 29-Jun-03 - Tarvik Connection Log Analyzer",
               "Monthly traffic of the connection log named in isdn.cfg; no file is written.", "", filter, ""});
}

// The rule under the headings sets the widths: 8 for the period, then 15, 14, 15, 7, 7 and 6, with
// one blank between columns. Expected rows are written out to these widths, so a change of one
// width touches nearly all tables below.
const std::string kHead = CrLf({" Month          Rx             Tx            Total       MByte   Time   Errors",
                                "======== =============== ============== =============== ======= ======= ======"});
// The single rule stands between the last month of a year and its Sum row, the double one under
// the Sum row. A run that fails inside a year therefore ends without either for that year.
constexpr std::string_view kSingle = "-------- --------------- -------------- --------------- ------- ------- ------";
constexpr std::string_view kDouble = "======== =============== ============== =============== ======= ======= ======";

// The counts come as text because the program groups them, as in "1,234". Lines read include empty
// lines and lines that are no record; lines processed are the records that were counted, after the
// connection filter. Runs that end in an error print no statistics, so their rows leave this out.
std::string Statistics(std::string_view read, std::string_view processed) {
  // The "#" stands where the elapsed milliseconds were masked.
  return "\r\n" + std::string(read) + " lines read, " + std::string(processed) + " lines processed, # ms elapsed\r\n";
}

// Must stay below kHead, since strings at namespace scope are built in the order of their
// definitions. The period texts are not padded here: an empty month and an empty year leave only
// the blank between them, so the first zero stands in column 17, and in column 20 behind "Sum",
// against column 24 in a row with a full period.
const std::string kEmptyReport =
    kHead + CrLf({"                0              0               0       0    0:00      0", kSingle,
                  "Sum                0              0               0       0    0:00      0", kDouble});

using testing::Disc;

// A record with its CR LF; the row without a line end cuts these two bytes off again. Other tables
// append it as a record that adds a known row, or as one that must not be counted.
const std::string kJun2003 = Disc("Sun, Jun 29 23:59:59 2003", "net", "RX=1 TX=1 TT=1 ERR=0");
// Holds for exactly one kJun2003 and no other record: Total is 1 + 1, and the single second shows
// as 0:01 because a started minute counts as a whole one.
const std::string kJun2003Report =
    kHead + CrLf({"Jun 2003               1              1               2       0    0:01      0", kSingle,
                  "Sum 2003               1              1               2       0    0:01      0", kDouble});

// The run stops before the table, so nothing follows the banner but the error. Standard output and
// standard error word it differently, and both texts are checked.
std::vector<Case> ConfigurationErrorsEndTheRunWithStatusOne() {
  // A key in small letters is no entry. In the last row the empty first entry decides: the second
  // LogFile line is not used, although it names a log that exists and holds a record.
  return {{"no isdn.cfg",
           {},
           Banner() + CrLf({"Error: isdn.cfg not found", "Comment: Zevranto must be run in Tarvik program directory"}),
           "zevranto: isdn.cfg not found (run it in the dialer's program directory, or give -C DIR)\n",
           1,
           {}},
          {"no LogFile entry",
           {},
           Banner() + CrLf({"Error: Could not find LogFile entry in isdn.cfg"}),
           "zevranto: isdn.cfg: no LogFile entry\n",
           1,
           {{"isdn.cfg", "Port: COM1\r\nlogfile: x\r\n"}}},
          {"empty entry",
           {"net"},
           Banner("net") + CrLf({"Error: Could not find LogFile entry in isdn.cfg"}),
           "zevranto: isdn.cfg: no LogFile entry\n",
           1,
           {{"isdn.cfg", "LogFile:   \r\nLogFile: isdn.log\r\n"}, {"isdn.log", kJun2003}}}};
}
// The prefix becomes the first part of the test names, before EndToEnd, and must differ from those
// of the other tables. Within one table no two rows may yield the same name, because googletest
// refuses duplicate parameter names.
INSTANTIATE_TEST_SUITE_P(ConfigurationErrorsEndTheRunWithStatusOne, EndToEnd,
                         ::testing::ValuesIn(ConfigurationErrorsEndTheRunWithStatusOne()), ProgramCaseName);

// The suffixes count down from .9 to .1 and the bare name comes last, with gaps allowed. The
// decoys isdn.log.0 and isdn.log.10 hold records of 1999 with RX=99, so reading either would add a
// year to the report and raise the line count above 6. The suffix goes behind the whole name,
// extension included: logs/tarvik.log.2.
std::vector<Case> GenerationsAreReadOldestFirstAndEveryLineCounts() {
  // No DISC= in it, so it raises the lines read but not the lines processed: 6 and 5 in the row
  // with several generations.
  std::string info = "Sun, Jan 01 10:00:00 2001 CN=\"net\" CONNECT 64000\r\n";
  // With Ctrl-Z the complete record behind it is neither read nor counted. The NUL rows pass the
  // length 20 (9 for "LogFile: ", 8 for the name, 1 for the NUL, 2 for CR LF), since a string
  // built from the bare literal would stop at the NUL. Their decoy files carry the name up to the
  // NUL, so cutting the name there would show up as a June row. For the long names, 254 bytes plus
  // ".9" make 256, one more than Linux file systems commonly take, while 255 alone still fits.
  return {
      {"no generation exists",
       {},
       Banner() + kEmptyReport + Statistics("0", "0"),
       "zevranto: 'isdn.log': no such file, nor any older generation\n",
       0,
       {{"isdn.cfg", kTarvikCfg}}},
      {"nine to one, then the bare name",
       {},
       Banner() + kHead +
           CrLf({"Jan 2001               1              0               1       0    0:00      0",
                 "Feb 2001               2              0               2       0    0:00      0",
                 "Mar 2001               3              0               3       0    0:00      0",
                 "Apr 2001               4              0               4       0    0:00      0", kSingle,
                 "Sum 2001              10              0              10       0    0:00      0", kDouble,
                 "Jun 2003               1              1               2       0    0:01      0", kSingle,
                 "Sum 2003               1              1               2       0    0:01      0", kDouble}) +
           Statistics("6", "5"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log.9", info + Disc("Mon, Jan 01 10:00:00 2001", "net", "RX=1")},
        {"isdn.log.5", Disc("Thu, Feb 01 10:00:00 2001", "net", "RX=2")},
        {"isdn.log.1", Disc("Thu, Mar 01 10:00:00 2001", "net", "RX=3")},
        {"isdn.log", Disc("Sun, Apr 01 10:00:00 2001", "net", "RX=4") + kJun2003},
        {"isdn.log.0", Disc("Sun, Apr 01 10:00:00 1999", "net", "RX=99")},
        {"isdn.log.10", Disc("Sun, Apr 01 10:00:00 1999", "net", "RX=99")}}},
      {"a single line without a line end",
       {},
       Banner() + kJun2003Report + Statistics("1", "1"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg}, {"isdn.log", kJun2003.substr(0, kJun2003.size() - 2)}}},
      {"two line ends: the empty line counts as read",
       {},
       Banner() + kJun2003Report + Statistics("2", "1"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg}, {"isdn.log", kJun2003 + "\r\n"}}},
      {"Ctrl-Z ends the generation",
       {},
       Banner() + kJun2003Report + Statistics("1", "1"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg}, {"isdn.log", kJun2003 + "\x1A" + kJun2003}}},
      {"a log name with an extension and a directory",
       {},
       Banner() + kJun2003Report + Statistics("2", "1"),
       "",
       0,
       {{"isdn.cfg", "LogFile: logs/tarvik.log\r\n"}, {"logs/tarvik.log.2", kJun2003}, {"logs/tarvik.log", info}}},
      // No file can have a name with a NUL byte in it: every generation is missing, and the
      // file named by the part before the NUL is never read.
      {"a NUL byte after the log name",
       {},
       Banner() + kEmptyReport + Statistics("0", "0"),
       "zevranto: 'isdn.log\\x00': no such file, nor any older generation\n",
       0,
       {{"isdn.cfg", std::string("LogFile: isdn.log\0\r\n", 20)}, {"isdn.log", kJun2003 + kJun2003}}},
      {"a NUL byte inside the log name",
       {},
       Banner() + kEmptyReport + Statistics("0", "0"),
       "zevranto: 'isdn\\x00.log': no such file, nor any older generation\n",
       0,
       {{"isdn.cfg", std::string("LogFile: isdn\0.log\r\n", 20)}, {"isdn", kJun2003}, {"isdn.9", kJun2003}}},
      // NAME.9 to NAME.1 are longer than a file name may be: they cannot exist.
      {"a log name of 254 bytes",
       {},
       Banner() + kJun2003Report + Statistics("1", "1"),
       "",
       0,
       {{"isdn.cfg", "LogFile: " + std::string(250, 'l') + ".log\r\n"}, {std::string(250, 'l') + ".log", kJun2003}}},
      {"a log name of 255 bytes",
       {},
       Banner() + kJun2003Report + Statistics("1", "1"),
       "",
       0,
       {{"isdn.cfg", "LogFile: " + std::string(251, 'l') + ".log\r\n"}, {std::string(251, 'l') + ".log", kJun2003}}},
      {"a thousand lines and more are grouped",
       {},
       Banner() + kHead +
           CrLf({"Jun 2003           1,234          1,234           2,468       0    0:21      0", kSingle,
                 "Sum 2003           1,234          1,234           2,468       0    0:21      0", kDouble}) +
           Statistics("1,234", "1,234"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg}, {"isdn.log", [] {
                                     std::string log;
                                     for (int i = 0; i < 1234; ++i) log += kJun2003;
                                     // Sums 1,234 bytes each way and 1,234 seconds, which are 20
                                     // minutes and 34 seconds and so show as 0:21. The line counts
                                     // pass a thousand too and need the separator.
                                     return log;
                                   }()}}}};
}
INSTANTIATE_TEST_SUITE_P(GenerationsAreReadOldestFirstAndEveryLineCounts, EndToEnd,
                         ::testing::ValuesIn(GenerationsAreReadOldestFirstAndEveryLineCounts()), ProgramCaseName);

// The filter must equal the quoted name after CN=, whatever the case of the letters; the banner
// repeats it as it was typed.
std::vector<Case> TheConnectionFilterSelectsByQuotedNameInAnyCase() {
  // The RX values are powers of two, so the total tells which records were counted: 3 is NET and
  // Net, 8 is My ISP, 63 is all six. For "net", a 4 in the sum would mean that net2 matched as a
  // prefix, 16 that a name without quotes matched, and 32 that a record without any name did.
  std::string log =
      Disc("Sun, Jun 29 10:00:00 2003", "NET", "RX=1") + Disc("Sun, Jun 29 11:00:00 2003", "Net", "RX=2") +
      Disc("Sun, Jun 29 12:00:00 2003", "net2", "RX=4") + Disc("Sun, Jun 29 13:00:00 2003", "My ISP", "RX=8") +
      "Sun, Jun 29 14:00:00 2003 CN=net DISC=0 RX=16\r\n" + "Sun, Jun 29 15:00:00 2003 DISC=0 RX=32\r\n";
  // Total repeats Rx because no record has a TX. Six lines are read whatever the filter, so only
  // the processed count is a parameter. The padding needs rx to be at most 16 characters; a longer
  // one would wrap the unsigned subtraction.
  auto report = [](std::string_view rx, std::string_view processed) {
    std::string row = "Jun 2003" + std::string(16 - rx.size(), ' ') + std::string(rx) + "              0" +
                      std::string(16 - rx.size(), ' ') + std::string(rx) + "       0    0:00      0";
    // The month is the only one of its year, so its Sum row differs in the first eight characters
    // alone.
    std::string sum = "Sum 2003" + row.substr(8);
    return kHead + CrLf({row, kSingle, sum, kDouble}) + Statistics("6", processed);
  };
  std::map<std::string, std::string> files{{"isdn.cfg", kTarvikCfg}, {"isdn.log", log}};
  // Empty words are skipped and the first word that is left is the filter; later ones are ignored.
  // A filter that matches nothing is no failure: the empty report is printed with all six lines
  // read, a note goes to standard error and the status stays 0.
  return {{"no filter counts every record", {}, Banner() + report("63", "6"), "", 0, files},
          {"small letters, shown unchanged", {"net"}, Banner("net") + report("3", "2"), "", 0, files},
          {"only the first argument", {"nEt", "other"}, Banner("nEt") + report("3", "2"), "", 0, files},
          {"empty words are no argument", {"", "net"}, Banner("net") + report("3", "2"), "", 0, files},
          {"an empty word alone reports all", {""}, Banner() + report("63", "6"), "", 0, files},
          {"a quoted name with a blank", {"my isp"}, Banner("my isp") + report("8", "1"), "", 0, files},
          {"a name nobody uses",
           {"nobody"},
           Banner("nobody") + kEmptyReport + Statistics("6", "0"),
           "zevranto: no record of the connection 'nobody'\n",
           0,
           files}};
}
INSTANTIATE_TEST_SUITE_P(TheConnectionFilterSelectsByQuotedNameInAnyCase, EndToEnd,
                         ::testing::ValuesIn(TheConnectionFilterSelectsByQuotedNameInAnyCase()), ProgramCaseName);

// A month row is printed when the month or the year text changes, a Sum row when the year does.
// Both compare with the record before and never look further back, so the order of the log decides
// the rows.
std::vector<Case> TheReportClosesMonthsAndYearsInLogOrder() {
  // One generation only; rows that need more list their files themselves.
  auto cfgAnd = [](std::string log) {
    return std::map<std::string, std::string>{{"isdn.cfg", kTarvikCfg}, {"isdn.log", log}};
  };
  // Minutes are rounded up from the summed seconds, not per call: December 2002 has 59 + 61 = 120
  // seconds and shows 0:02, where calls rounded singly would give 0:03. The negative row fits the
  // same sum, (-200 + 59) / 60 cut toward zero, which is -2. Megabytes go to the nearest whole:
  // 1,750,000 bytes show as 2, 18,072 as 0. In the wide row, Rx and Total have 17 characters for
  // 15 columns and the blank before them, so they touch their neighbours; MByte, Time and Errors
  // keep their blank.
  return {{"a change of year across generations",
           {},
           Banner() + kHead +
               CrLf({"Nov 2002       1,500,000        250,000       1,750,000       2    1:00      0",
                     "Dec 2002          12,048          6,024          18,072       0    0:02      1", kSingle,
                     "Sum 2002       1,512,048        256,024       1,768,072       2    1:02      1", kDouble,
                     "Jan 2003         524,288              0         524,288       1    0:20      0", kSingle,
                     "Sum 2003         524,288              0         524,288       1    0:20      0", kDouble}) +
               Statistics("6", "4"),
           "",
           0,
           {{"isdn.cfg", kTarvikCfg},
            {"isdn.log.1", "Sat, Nov 30 20:00:00 2002 CN=\"net\" CONNECT\r\n" +
                               Disc("Sat, Nov 30 21:00:00 2002", "net", "RX=1500000 TX=250000 TT=3600 ERR=0") +
                               Disc("Sun, Dec 01 08:00:00 2002", "Work VPN", "RX=2048 TX=1024 TT=59 ERR=1") +
                               Disc("Tue, Dec 31 23:59:59 2002", "net", "TT=61 RX=10000 TX=5000 ERR=0")},
            {"isdn.log", "Wed, Jan 01 00:10:00 2003 CN=\"net\" INFO speed=64000\r\n" +
                             Disc("Wed, Jan 01 00:30:00 2003", "net", "RX=524288 TX=0 TT=1200 ERR=0")}}},
          {"two months of one year",
           {},
           Banner() + kHead +
               CrLf({"Jan 2004       3,000,000      1,000,000       4,000,000       4    2:00      2",
                     "Feb 2004             100             50             150       0    0:00      0", kSingle,
                     "Sum 2004       3,000,100      1,000,050       4,000,150       4    2:00      2", kDouble}) +
               Statistics("2", "2"),
           "",
           0,
           cfgAnd(Disc("Thu, Jan 01 10:00:00 2004", "net", "RX=3000000 TX=1000000 TT=7200 ERR=2") +
                  Disc("Sun, Feb 01 10:00:00 2004", "net", "RX=100 TX=50"))},
          {"the same month text in two years",
           {},
           Banner() + kHead +
               CrLf({"Dec 2003              10             10              20       0    0:01      0", kSingle,
                     "Sum 2003              10             10              20       0    0:01      0", kDouble,
                     "Dec 2004              20             20              40       0    0:01      1", kSingle,
                     "Sum 2004              20             20              40       0    0:01      1", kDouble}) +
               Statistics("2", "2"),
           "",
           0,
           cfgAnd(Disc("Wed, Dec 03 10:00:00 2003", "net", "RX=10 TX=10 TT=10") +
                  Disc("Fri, Dec 03 10:00:00 2004", "net", "RX=20 TX=20 TT=20 ERR=1"))},
          {"a month that comes back gets a second row",
           {},
           Banner() + kHead +
               CrLf({"Mar 2005               1              1               2       0    0:01      0",
                     "Apr 2005               2              2               4       0    0:01      0",
                     "Mar 2005               3              3               6       0    0:01      0", kSingle,
                     "Sum 2005               6              6              12       0    0:01      0", kDouble}) +
               Statistics("3", "3"),
           "",
           0,
           cfgAnd(Disc("Tue, Mar 01 10:00:00 2005", "net", "RX=1 TX=1 TT=1") +
                  Disc("Fri, Apr 01 10:00:00 2005", "net", "RX=2 TX=2 TT=2") +
                  Disc("Wed, Mar 02 10:00:00 2005", "net", "RX=3 TX=3 TT=3"))},
          {"values wider than their columns widen the row",
           {},
           Banner() + kHead +
               CrLf({"Jan 20061,234,567,890,123999,999,999,9992,234,567,890,122 2,131,050 10000:00 100,000", kSingle,
                     "Sum 20061,234,567,890,123999,999,999,9992,234,567,890,122 2,131,050 10000:00 100,000", kDouble}) +
               Statistics("1", "1"),
           "",
           0,
           cfgAnd(Disc("Sun, Jan 01 10:00:00 2006", "net", "RX=1234567890123 TX=999999999999 TT=36000000 ERR=100000"))},
          {"negative values lower the totals",
           {},
           Banner() + kHead +
               CrLf({"Feb 2007          -5,000             -1          -5,001       0    0:-02     -3", kSingle,
                     "Sum 2007          -5,000             -1          -5,001       0    0:-02     -3", kDouble}) +
               Statistics("1", "1"),
           "",
           0,
           cfgAnd(Disc("Thu, Feb 01 10:00:00 2007", "net", "RX=-5000 TX=-1 TT=-200 ERR=-3"))},
          // "Ju " is cut from columns 6 to 8; the bare record has empty texts, so it closes the
          // month without closing the year.
          {"a short record has short or empty period texts",
           {},
           Banner() + kHead +
               CrLf({"Ju                 1              0               1       0    0:00      0",
                     "                0              0               0       0    0:00      0", kSingle,
                     "Sum                1              0               1       0    0:00      0", kDouble}) +
               Statistics("2", "2"),
           "",
           0,
           cfgAnd("Sun, Ju DISC=0 RX=1\r\nDISC=\r\n")}};
}
INSTANTIATE_TEST_SUITE_P(TheReportClosesMonthsAndYearsInLogOrder, EndToEnd,
                         ::testing::ValuesIn(TheReportClosesMonthsAndYearsInLogOrder()), ProgramCaseName);

// A record first closes the month or year it ends, and only then can its own fields fail. So a bad
// record of July leaves the June row standing but no Sum, as the year is still open, while a bad
// record in the same month leaves no row at all: what was added up so far is not printed.
std::vector<Case> ABadRecordEndsTheRunAfterTheRowsAlreadyPrinted() {
  // 61 seconds, so that its row shows 0:02.
  std::string good = Disc("Sun, Jun 29 10:00:00 2003", "net", "RX=1000 TX=200 TT=61");
  // Serves only logs whose third line is the bad one: good, an info line, then the record. The
  // other rows differ in exception, file or line and write their heads out. ADDRESS stands for the
  // masked code address.
  std::string failureHead = "Exception EConvertError in module zevranto at ADDRESS.\r\nFile: isdn.log Line#: 3\r\n";
  // A failure while a record is read names file and line; one while a row is printed has neither.
  // With TT at the 64-bit maximum, rounding up overflows only when the Time column is reached, so
  // the columns before it are already out. A Total that overflows stops the row before its first
  // byte. The last row stays just inside: Total is the maximum less 1, shown like Rx with 15
  // significant digits, and MByte rounds to 8,796,093,022,208, which is 2 to the 43rd.
  return {
      {"a field that is not a number",
       {},
       Banner() + kHead + CrLf({"Jun 2003           1,000            200           1,200       0    0:02      0"}) +
           failureHead + "'12a' is not a valid floating point value.",
       "zevranto: isdn.log:3: '12a' is not a valid floating point value\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", good + "info\r\n" + Disc("Tue, Jul 01 10:00:00 2003", "net", "RX=12a TX=5") + kJun2003}}},
      {"two blanks after the key",
       {},
       Banner() + kHead + failureHead + "' ' is not a valid floating point value.",
       "zevranto: isdn.log:3: ' ' is not a valid floating point value\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", good + "info\r\n" + Disc("Sun, Jun 29 11:00:00 2003", "net", "RX=  5")}}},
      {"a value beyond 64 bits",
       {},
       Banner() + kHead +
           "Exception EInvalidOp in module zevranto at ADDRESS.\r\nFile: isdn.log.3 Line#: 3\r\n"
           "Invalid floating point operation.",
       "zevranto: isdn.log.3:3: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log.3", good + "\r\n" + Disc("Sun, Jun 29 11:00:00 2003", "net", "TT=9223372036854775808")}}},
      {"a month total beyond 64 bits",
       {},
       Banner() + kHead +
           "Exception EInvalidOp in module zevranto at ADDRESS.\r\nFile: isdn.log Line#: 2\r\n"
           "Invalid floating point operation.",
       "zevranto: isdn.log:2: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Sun, Jun 29 11:00:00 2003", "net", "RX=9223372036854775807") +
                         Disc("Sun, Jun 29 12:00:00 2003", "net", "RX=1")}}},
      {"the rows a failing record closes stand before its report",
       {},
       Banner() + kHead +
           CrLf({"Dec 2002           1,000            200           1,200       0    0:02      0", kSingle,
                 "Sum 2002           1,000            200           1,200       0    0:02      0", kDouble}) +
           "Exception EConvertError in module zevranto at ADDRESS.\r\nFile: isdn.log Line#: 2\r\n"
           "'x' is not a valid floating point value.",
       "zevranto: isdn.log:2: 'x' is not a valid floating point value\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Tue, Dec 31 10:00:00 2002", "net", "RX=1000 TX=200 TT=61") +
                         Disc("Wed, Jan 01 10:00:00 2003", "net", "RX=5 TX=x")}}},
      {"seconds beyond 64 bits with the minute added",
       {},
       Banner() + kHead + "Jun 2003               1              1               2       0 " +
           "Exception EInvalidOp in module zevranto at ADDRESS.\r\nInvalid floating point operation.",
       "zevranto: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Sun, Jun 29 11:00:00 2003", "net", "RX=1 TX=1 TT=9223372036854775807")}}},
      {"a row total beyond 64 bits",
       {},
       Banner() + kHead + "Exception EInvalidOp in module zevranto at ADDRESS.\r\nInvalid floating point operation.",
       "zevranto: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Sun, Jun 29 11:00:00 2003", "net", "RX=9223372036854775807 TX=1")}}},
      {"the largest 64-bit values are exact",
       {},
       Banner() + kHead +
           CrLf({"Jun 20039.22337203685478E18             -19.22337203685478E18 8,796,093,022,208    0:00      0",
                 kSingle,
                 "Sum 20039.22337203685478E18             -19.22337203685478E18 8,796,093,022,208    0:00      0",
                 kDouble}) +
           Statistics("1", "1"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Sun, Jun 29 11:00:00 2003", "net", "RX=9223372036854775807 TX=-1")}}}};
}
INSTANTIATE_TEST_SUITE_P(ABadRecordEndsTheRunAfterTheRowsAlreadyPrinted, EndToEnd,
                         ::testing::ValuesIn(ABadRecordEndsTheRunAfterTheRowsAlreadyPrinted()), ProgramCaseName);

std::vector<Case> SeparatorsFollowTheLocale() {
  const std::string locales = "@locales";
  // LC_ALL overrides all categories, while LANG below is merely the fallback for those not set.
  // The two maps thus reach the numeric category by opposite ends of the lookup order.
  std::map<std::string, std::string> german{{"LOCPATH", locales}, {"LC_ALL", "de_DE.UTF-8"}};
  std::map<std::string, std::string> french{{"LOCPATH", locales}, {"LANG", "fr_FR.UTF-8"}};
  // Both fractions are halves: 1234567,5 becomes 1,234,568 and 2,5 becomes 2, which only rounding
  // to the even neighbour gives. The comma is the decimal sign in German and in French, so both
  // locales share this log.
  std::string log = Disc("Sun, Jun 29 10:00:00 2003", "net", "RX=1234567,5 TX=2,5 TT=3600 ERR=1");
  std::map<std::string, std::string> files{{"isdn.cfg", kTarvikCfg}, {"isdn.log", log}};
  // The month and Sum rows of the log above, with Rx and Total as the locale writes them.
  auto Rows = [](std::string_view rx, std::string_view total) {
    // The seven blanks are right only for numbers nine characters wide, such as 1 234 568 with its
    // two separators. A separator counts as one column however many bytes it has, three for the
    // French one and two for the Pashto one; padding by bytes would move the columns to the left.
    std::string numbers =
        "       " + std::string(rx) + "              2       " + std::string(total) + "       1    1:00      1";
    return CrLf({"Jun 2003" + numbers, kSingle, "Sum 2003" + numbers, kDouble});
  };
  // Three rows expect these same bytes and differ only in the environment that selects French
  // numbers.
  const std::string frenchReport =
      Banner() + kHead + Rows("1\u202F234\u202F568", "1\u202F234\u202F570") + Statistics("1", "1");
  // The locale governs input as well as output: German refuses 12.7 instead of reading the full
  // stop as a grouping sign. The Pashto row has its own log, since its decimal sign in the fields
  // is U+066B while the output groups with U+066C.
  return {{"German grouping, decimal comma, halves to even",
           {},
           Banner() + kHead +
               CrLf({"Jun 2003       1.234.568              2       1.234.570       1    1:00      1", kSingle,
                     "Sum 2003       1.234.568              2       1.234.570       1    1:00      1", kDouble}) +
               Statistics("1", "1"),
           "",
           0,
           files,
           german},
          {"a full stop is no decimal point in German",
           {},
           Banner() + kHead +
               "Exception EConvertError in module zevranto at ADDRESS.\r\nFile: isdn.log Line#: 1\r\n"
               "'12.7' is not a valid floating point value.",
           "zevranto: isdn.log:1: '12.7' is not a valid floating point value\n",
           1,
           {{"isdn.cfg", kTarvikCfg}, {"isdn.log", Disc("Sun, Jun 29 10:00:00 2003", "net", "RX=12.7")}},
           german},
          {"a narrow no-break space takes one column", {}, frenchReport, "", 0, files, french},
          // The numeric category decides whether its separators are UTF-8, whatever LC_CTYPE says.
          {"French thousands with only LC_NUMERIC set",
           {},
           frenchReport,
           "",
           0,
           files,
           {{"LOCPATH", locales}, {"LANG", "C"}, {"LC_NUMERIC", "fr_FR.UTF-8"}}},
          {"French thousands with LC_CTYPE=C over a UTF-8 LANG",
           {},
           frenchReport,
           "",
           0,
           files,
           {{"LOCPATH", locales}, {"LANG", "fr_FR.UTF-8"}, {"LC_CTYPE", "C"}}},
          {"a Pashto decimal separator with only LC_NUMERIC set",
           {},
           Banner() + kHead + Rows("1\u066C234\u066C568", "1\u066C234\u066C570") + Statistics("1", "1"),
           "",
           0,
           {{"isdn.cfg", kTarvikCfg},
            {"isdn.log", Disc("Sun, Jun 29 10:00:00 2003", "net", "RX=1234567\u066B5 TX=2\u066B5 TT=3600 ERR=1")}},
           {{"LOCPATH", locales}, {"LC_NUMERIC", "ps_AF.UTF-8"}}}};
}
INSTANTIATE_TEST_SUITE_P(SeparatorsFollowTheLocale, EndToEnd, ::testing::ValuesIn(SeparatorsFollowTheLocale()),
                         ProgramCaseName);

// The table's head and rules with the Cost column.
std::string CostHead(std::string_view heading = "        Cost") {
  // The heading must come already padded on the left to the twelve columns of its rule; the
  // default is the one for a plan without a currency. A longer one, like the 13 characters of
  // "Cost ABCDEFGH", sticks out to the right while the rule keeps its width.
  return CrLf({" Month          Rx             Tx            Total       MByte   Time   Errors " + std::string(heading),
               "======== =============== ============== =============== ======= ======= ====== ============"});
}
constexpr std::string_view kCostSingle =
    "-------- --------------- -------------- --------------- ------- ------- ------ ------------";
constexpr std::string_view kCostDouble =
    "======== =============== ============== =============== ======= ======= ====== ============";

// 0.10 a call, 0.02 a minute, 0.05 per 10 minutes at weekends; 5.00 a month with 10
// minutes and 1 MByte included, then 0.01 a minute and 0.50 a MByte.
const std::string kPlan =
    "currency = EUR\ncall-price = 0.10\nunit-seconds = 60\nunit-price = 0.02\n"
    "zone = Sat-Sun 00:00-24:00 600 0.05\nmonthly-fee = 5\nincluded-minutes = 10\nminute-price = 0.01\n"
    "included-mbyte = 1\nmbyte-price = 0.50\n";

// Apr: 0.14 + 0.20 (a Saturday) + 5.00 + 3 minutes and 1 MByte beyond = 5.87; May: its
// call began on 30 April, a weekday: 0.30 + 5.00; April comes back and pays its fee again.
const std::string kCostLog = Disc("Wed, Apr 23 12:00:00 2003", "net", "RX=1048576 TX=0 TT=120") +
                             Disc("Sat, Apr 26 10:00:00 2003", "Uni", "RX=524288 TX=0 TT=601") +
                             Disc("Thu, May 01 00:05:00 2003", "net", "RX=100 TX=50 TT=600") +
                             Disc("Mon, Apr 28 09:00:00 2003", "net", "RX=0 TX=0 TT=0 ERR=1") +
                             Disc("Fri, Jan 02 08:00:00 2004", "net", "RX=0 TX=0 TT=59");

// A record's time is the end of its call, and the tariff looks at the start. The call of 1 May,
// 00:05, lasted 600 seconds and began at 23:55 the day before: 0.10 + 10 units of 0.02 = 0.30. The
// Saturday call of 601 seconds takes two units of 600: 0.10 + 2 * 0.05 = 0.20. April has 721
// seconds, so 13 minutes, 3 beyond the included ones for 0.03, and 1.5 MByte rounded to 2, one
// beyond for 0.50.
std::vector<Case> CostsFollowTheTariff() {
  std::map<std::string, std::string> files{{"isdn.cfg", kTarvikCfg}, {"isdn.log", kCostLog}, {"plan", kPlan}};
  // Priced per minute of the month, so the amount arises when the row is closed and not at a
  // record. 60000000000000 seconds are 10 to the 12th minutes and cost 10 to the 21st, far beyond
  // the range.
  std::string huge = "minute-price = 1000000000\n";
  // Per connection no monthly fee or included volume applies: net has 0.14 + 0.30 + 0.10 + 0.12 =
  // 0.66. Its minutes are rounded per row, so 0:13 and 0:11 stand above a Total of 0:23, from
  // exactly 1,380 seconds. An empty report is charged no monthly fee. Charges of a month fail
  // without file and line, the price of one call with them: 1,000,000 units at 1000000000 make 10
  // to the 15th, as do the two months of 500,000,000,000,000 that together pass the limit though
  // either alone fits.
  return {
      {"fees charges zones and a month that comes back",
       {"--tariff=plan"},
       Banner() + CostHead("    Cost EUR") +
           CrLf({"Apr 2003       1,572,864              0       1,572,864       2    0:13      0         5.87",
                 "May 2003             100             50             150       0    0:10      0         5.30",
                 "Apr 2003               0              0               0       0    0:00      1         5.10",
                 kCostSingle,
                 "Sum 2003       1,572,964             50       1,573,014       2    0:23      1        16.27",
                 kCostDouble,
                 "Jan 2004               0              0               0       0    0:01      0         5.12",
                 kCostSingle,
                 "Sum 2004               0              0               0       0    0:01      0         5.12",
                 kCostDouble}) +
           Statistics("5", "5"),
       "",
       0,
       files},
      {"per connection only the calls",
       {"--per-connection", "--tariff", "plan"},
       Banner() +
           CrLf({"Connection        Rx             Tx            Total       MByte   Time   Errors     Cost EUR",
                 "========== =============== ============== =============== ======= ======= ====== ============",
                 "\"net\"            1,048,676             50       1,048,726       1    0:13      1         0.66",
                 "\"Uni\"              524,288              0         524,288       1    0:11      0         0.20",
                 "---------- --------------- -------------- --------------- ------- ------- ------ ------------",
                 "Total            1,572,964             50       1,573,014       2    0:23      1         0.86",
                 "========== =============== ============== =============== ======= ======= ====== ============"}) +
           Statistics("5", "5"),
       "",
       0,
       files},
      {"an empty report costs nothing",
       {"--tariff=plan"},
       Banner() + CostHead("    Cost EUR") +
           CrLf({"                0              0               0       0    0:00      0         0.00", kCostSingle,
                 "Sum                0              0               0       0    0:00      0         0.00",
                 kCostDouble}) +
           Statistics("0", "0"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg}, {"isdn.log", ""}, {"plan", kPlan}}},
      // 1234.5050 is 1.234,51; the Sum of the exact costs is a cent less than the rows shown.
      {"German separators halves away from zero and a long heading",
       {"--tariff=plan"},
       Banner() + CostHead("Cost ABCDEFGH") +
           CrLf({"Jan 2003               1              1               2       0    0:01      0     1.234,51",
                 "Feb 2003               1              1               2       0    0:01      0     1.234,51",
                 kCostSingle,
                 "Sum 2003               2              2               4       0    0:02      0     2.469,01",
                 kCostDouble}) +
           Statistics("2", "2"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Fri, Jan 31 23:00:00 2003", "net", "RX=1 TX=1 TT=60") +
                         Disc("Sat, Feb 01 23:00:00 2003", "net", "RX=1 TX=1 TT=60")},
        {"plan", "monthly-fee = 1234.5\nunit-price = 0.005\ncurrency = ABCDEFGH\n"}},
       {{"LOCPATH", "@locales"}, {"LC_ALL", "de_DE.UTF-8"}}},
      {"a row beyond the range prints nothing of itself",
       {"--tariff=plan"},
       Banner() + CostHead() +
           "Exception EInvalidOp in module zevranto at ADDRESS.\r\nInvalid floating point operation.",
       "zevranto: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Wed, Jan 01 10:00:00 2003", "net", "TT=60000000000000")},
        {"plan", huge}}},
      // Each month is 500,000 minutes at 1000000000 a minute: the second takes its year beyond.
      {"the row that takes its year beyond the range stands",
       {"--tariff=plan"},
       Banner() + CostHead() +
           CrLf({"Jan 2003               0              0               0       0 8333:20      0 "
                 "500,000,000,000,000.00",
                 "Feb 2003               0              0               0       0 8333:20      0 "
                 "500,000,000,000,000.00"}) +
           "Exception EInvalidOp in module zevranto at ADDRESS.\r\nInvalid floating point operation.",
       "zevranto: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Wed, Jan 01 10:00:00 2003", "net", "TT=30000000") +
                         Disc("Sat, Feb 01 10:00:00 2003", "net", "TT=30000000") +
                         Disc("Sat, Mar 01 10:00:00 2003", "net", "TT=1")},
        {"plan", huge}}},
      {"a call beyond the range fails at its record",
       {"--tariff=plan"},
       Banner() + CostHead() +
           "Exception EInvalidOp in module zevranto at ADDRESS.\r\nFile: isdn.log Line#: 2\r\n"
           "Invalid floating point operation.",
       "zevranto: isdn.log:2: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log",
         Disc("Wed, Jan 01 10:00:00 2003", "net", "TT=10") + Disc("Wed, Jan 01 10:00:00 2003", "net", "TT=1000000")},
        {"plan", "unit-seconds = 1\nunit-price = 1000000000\n"}}}};
}

// A currency's heading takes the columns of its characters: the euro sign one (of three
// bytes), a CJK character two, a combining accent none. So in the C locale too, where the
// bytes go out as they are, for a terminal or a mail reader that shows UTF-8. The files
// begin with a byte-order mark.
std::vector<Case> CurrenciesTakeTheirColumns() {
  // One call of a minute at a unit price of 1 costs 1.00 in all rows, so only the heading varies.
  std::string log = Disc("Thu, May 01 10:00:00 2003", "net", "TT=60");
  // The byte-order mark stands right before the first key; if it were taken as part of that key,
  // the price would be missing and the cost wrong. The escape \xBF ends at the "u" because that is
  // no hex digit; a key beginning with a to f would need the literal split there.
  auto files = [&](std::string currency) {
    return std::map<std::string, std::string>{{"isdn.cfg", kTarvikCfg},
                                              {"isdn.log", log},
                                              {"plan", "\xEF\xBB\xBFunit-price = 1\ncurrency = " + currency + "\n"}};
  };
  // The heading is padded by columns. "Cost" with the euro sign has 6 and gets 6 blanks, as does
  // the accented e, whose accent takes none; with two wide characters and "ab" it has 4 + 1 + 4 +
  // 2 = 11 and gets one. "Cost ABCDE" and one wide character fill the 12 exactly in 13 bytes, so a
  // width taken from bytes would be one too many.
  auto report = [](std::string_view heading) {
    return Banner() + CostHead(heading) +
           CrLf({"May 2003               0              0               0       0    0:01      0         1.00",
                 kCostSingle,
                 "Sum 2003               0              0               0       0    0:01      0         1.00",
                 kCostDouble}) +
           Statistics("1", "1");
  };
  // Only the character type is German here: the numeric category stays as it was, and the cost is
  // 1.00 with a full stop.
  std::map<std::string, std::string> utf8 = {{"LOCPATH", "@locales"}, {"LC_CTYPE", "de_DE.UTF-8"}};
  return {
      {"a euro sign in a UTF-8 locale", {"--tariff=plan"}, report("      Cost \u20AC"), "", 0, files("\u20AC"), utf8},
      {"a euro sign in the C locale",
       {"--tariff=plan"},
       report("      Cost \u20AC"),
       "",
       0,
       files("\u20AC"),
       {{"LC_ALL", "C"}}},
      {"wide characters", {"--tariff=plan"}, report(" Cost \u5186\u5186ab"), "", 0, files("\u5186\u5186ab"), utf8},
      {"wide characters in the C locale",
       {"--tariff=plan"},
       report(" Cost \u5186\u5186ab"),
       "",
       0,
       files("\u5186\u5186ab")},
      {"a combining accent", {"--tariff=plan"}, report("      Cost e\u0301"), "", 0, files("e\u0301"), utf8},
      {"thirteen bytes in twelve columns",
       {"--tariff=plan"},
       report("Cost ABCDE\u5186"),
       "",
       0,
       files("ABCDE\u5186"),
       utf8}};
}
INSTANTIATE_TEST_SUITE_P(CurrenciesTakeTheirColumns, EndToEnd, ::testing::ValuesIn(CurrenciesTakeTheirColumns()),
                         ProgramCaseName);
INSTANTIATE_TEST_SUITE_P(CostsFollowTheTariff, EndToEnd, ::testing::ValuesIn(CostsFollowTheTariff()), ProgramCaseName);

// The daily table's head and rules: the first column 12 wide.
const std::string kDayHead =
    CrLf({" Day                Rx             Tx            Total       MByte   Time   Errors",
          "============ =============== ============== =============== ======= ======= ======"});
constexpr std::string_view kDaySingle =
    "------------ --------------- -------------- --------------- ------- ------- ------";
constexpr std::string_view kDayDouble =
    "============ =============== ============== =============== ======= ======= ======";

// As with CostHead, the caller pads the heading to twelve columns.
std::string DayCostHead(std::string_view heading = "        Cost") {
  return CrLf(
      {" Day                Rx             Tx            Total       MByte   Time   Errors " + std::string(heading),
       "============ =============== ============== =============== ======= ======= ====== ============"});
}
constexpr std::string_view kDayCostSingle =
    "------------ --------------- -------------- --------------- ------- ------- ------ ------------";
constexpr std::string_view kDayCostDouble =
    "============ =============== ============== =============== ======= ======= ====== ============";

// The daily table of these rows and the statistics.
std::string DailyReport(const std::vector<std::string_view>& rows, std::string_view read, std::string_view processed) {
  // For text reports that run to their end without a tariff. The rows bring their own rules, since
  // these depend on where months end; failing runs and runs with costs are put together by hand.
  return Banner() + kDayHead + CrLf(rows) + Statistics(read, processed);
}

// A month of one day of rx bytes (up to three digits) and nothing else: the day's row and
// the month's Sum row between their rules.
std::string MonthOfOneDay(std::string_view day, std::string_view rx) {
  // The day text has 11 characters in a column of 12, so the gap before Rx is one wider than the
  // 16 used behind a full column. With rx "1" that is 16 blanks and the digit, which ends in
  // column 28.
  std::string numbers = std::string(17 - rx.size(), ' ') + std::string(rx) + "              0" +
                        std::string(16 - rx.size(), ' ') + std::string(rx) + "       0    0:00      0";
  // Needs a day text of the form "Oct 07 2002": characters 0 to 2 give the month, and from 6 on
  // come the blank and the year, which makes "Sum Oct 2002". That label fills all 12 columns, so
  // the row drops the one blank more that the day needed.
  std::string sum = "Sum " + std::string(day.substr(0, 3)) + std::string(day.substr(6));
  return CrLf({std::string(day) + numbers, kDaySingle, sum + numbers.substr(1), kDayDouble});
}

// Rows of days, and a Sum row where the month or the year text changes; the same rules as
// the month rows, and at four jobs in small pieces the same bytes.
std::vector<Case> DailyRowsAreRunsOfDays() {
  // Serves the two rows beyond the range. The minute price is charged to the month alone, so there
  // the day still prints with 0.00 and only its Sum row fails. The unit price is charged to calls:
  // two of 500,000 units at 1000000000 fit singly but not as one day, so the failure comes with
  // the day's row and names no file or line.
  const std::string kDayCostHead = DayCostHead();
  auto cfgAnd = [](std::string log) {
    return std::map<std::string, std::string>{{"isdn.cfg", kTarvikCfg}, {"isdn.log", log}};
  };
  std::string oct07 = Disc("Mon, Oct 07 10:00:00 2002", "net", "RX=1000 TX=100 TT=60");
  // Ends 30 seconds after midnight and lasted 120, so the call began on 7 October. Its traffic
  // still belongs wholly to the 8th, the day written in the record.
  std::string oct08 = Disc("Tue, Oct 08 00:00:30 2002", "net", "RX=2000 TX=200 TT=120 ERR=1");
  // A day ends when its own text, the month or the year changes, so the 7th of October and the 7th
  // of November stay apart. A record with empty texts closes day and month, is counted as
  // processed and prints no row; the next October record starts a new Sum of 2,007 instead of
  // going on from 1,000. Day rows cost their calls, 0.14 and 0.20, while the month's 5.87 adds
  // fee, minutes and volume. CSV leaves the period empty for what is no date: 29 February 2003,
  // "3x", " 7" and the month "Ocx".
  return {
      {"the empty report",
       {"--daily"},
       DailyReport({"                           0              0               0       0    0:00      0", kDaySingle,
                    "Sum                        0              0               0       0    0:00      0", kDayDouble},
                   "0", "0"),
       "zevranto: 'isdn.log': no such file, nor any older generation\n",
       0,
       {{"isdn.cfg", kTarvikCfg}}},
      {"a day that comes back gets a second row",
       {"-d"},
       DailyReport({"Oct 07 2002            1,000            100           1,100       0    0:01      0",
                    "Oct 08 2002            2,000            200           2,200       0    0:02      1",
                    "Oct 07 2002            1,000            100           1,100       0    0:01      0", kDaySingle,
                    "Sum Oct 2002           4,000            400           4,400       0    0:04      1", kDayDouble},
                   "3", "3"),
       "",
       0,
       cfgAnd(oct07 + oct08 + oct07)},
      {"a month that changes inside a run of one day text",
       {"--daily"},
       Banner() + kDayHead + MonthOfOneDay("Oct 07 2002", "1") + MonthOfOneDay("Nov 07 2002", "2") +
           MonthOfOneDay("Jan 07 2003", "4") + Statistics("3", "3"),
       "",
       0,
       cfgAnd(Disc("Mon, Oct 07 10:00:00 2002", "net", "RX=1") + Disc("Thu, Nov 07 10:00:00 2002", "net", "RX=2") +
              Disc("Tue, Jan 07 10:00:00 2003", "net", "RX=4"))},
      {"an empty month text ends the day and the month, and no period is open",
       {"--daily"},
       DailyReport({"Oct 07 2002            1,000            100           1,100       0    0:01      0", kDaySingle,
                    "Sum Oct 2002           1,000            100           1,100       0    0:01      0", kDayDouble,
                    "Oct 08 2002            2,000            200           2,200       0    0:02      1",
                    "Oct 09 2002                7              0               7       0    0:00      0", kDaySingle,
                    "Sum Oct 2002           2,007            200           2,207       0    0:02      1", kDayDouble},
                   "4", "4"),
       "",
       0,
       cfgAnd(oct07 + "DISC=\r\n" + oct08 + Disc("Wed, Oct 09 10:00:00 2002", "net", "RX=7"))},
      {"day texts that are no day are shown as they stand",
       {"--daily"},
       DailyReport({"Oct 3x 2002                1              0               1       0    0:00      0",
                    "Oct  7 2002                2              0               2       0    0:00      0",
                    "Oct 07 2002                4              0               4       0    0:00      0", kDaySingle,
                    "Sum Oct 2002               7              0               7       0    0:00      0", kDayDouble},
                   "3", "3"),
       "",
       0,
       cfgAnd(Disc("Mon, Oct 3x 10:00:00 2002", "net", "RX=1") + Disc("Mon, Oct  7 10:00:00 2002", "net", "RX=2") +
              Disc("Mon, Oct 07 10:00:00 2002", "net", "RX=4"))},
      {"a day runs on across generations, from the last record of one to the first of the next",
       {"--daily"},
       DailyReport({"Oct 07 2002            3,000            300           3,300       0    0:03      0",
                    "Oct 08 2002            4,000            400           4,400       0    0:04      2", kDaySingle,
                    "Sum Oct 2002           7,000            700           7,700       0    0:07      2", kDayDouble,
                    "Nov 01 2002                9              0               9       0    0:00      0", kDaySingle,
                    "Sum Nov 2002               9              0               9       0    0:00      0", kDayDouble},
                   "6", "6"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log.2", oct07 + oct07},
        {"isdn.log.1", oct07 + oct08},
        {"isdn.log", oct08 + Disc("Fri, Nov 01 10:00:00 2002", "net", "RX=9")}}},
      {"a failing record ends the run after the rows it closes",
       {"--daily"},
       Banner() + kDayHead +
           CrLf({"Oct 07 2002            1,000            100           1,100       0    0:01      0",
                 "Oct 08 2002            2,000            200           2,200       0    0:02      1", kDaySingle,
                 "Sum Oct 2002           3,000            300           3,300       0    0:03      1", kDayDouble}) +
           "Exception EConvertError in module zevranto at ADDRESS.\r\nFile: isdn.log Line#: 3\r\n'x' is not a valid "
           "floating point value.",
       "zevranto: isdn.log:3: 'x' is not a valid floating point value\n",
       1,
       cfgAnd(oct07 + oct08 + Disc("Fri, Nov 01 10:00:00 2002", "net", "RX=x"))},
      {"a day costs its calls and a month what its month row costs",
       {"--daily", "--tariff=plan"},
       Banner() + DayCostHead("    Cost EUR") +
           CrLf({"Apr 23 2003        1,048,576              0       1,048,576       1    0:02      0         0.14",
                 "Apr 26 2003          524,288              0         524,288       1    0:11      0         0.20",
                 kDayCostSingle,
                 "Sum Apr 2003       1,572,864              0       1,572,864       2    0:13      0         5.87",
                 kDayCostDouble,
                 "May 01 2003              100             50             150       0    0:10      0         0.30",
                 kDayCostSingle,
                 "Sum May 2003             100             50             150       0    0:10      0         5.30",
                 kDayCostDouble,
                 "Apr 28 2003                0              0               0       0    0:00      1         0.10",
                 kDayCostSingle,
                 "Sum Apr 2003               0              0               0       0    0:00      1         5.10",
                 kDayCostDouble,
                 "Jan 02 2004                0              0               0       0    0:01      0         0.12",
                 kDayCostSingle,
                 "Sum Jan 2004               0              0               0       0    0:01      0         5.12",
                 kDayCostDouble}) +
           Statistics("5", "5"),
       "",
       0,
       {{"isdn.cfg", kTarvikCfg}, {"isdn.log", kCostLog}, {"plan", kPlan}}},
      {"a Sum row beyond the range prints nothing of itself",
       {"--daily", "--tariff=plan"},
       Banner() + kDayCostHead +
           CrLf({"Jan 01 2003                0              0               0       0 16666666666:40      0         "
                 "0.00"}) +
           "Exception EInvalidOp in module zevranto at ADDRESS.\r\nInvalid floating point operation.",
       "zevranto: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log", Disc("Wed, Jan 01 10:00:00 2003", "net", "TT=60000000000000")},
        {"plan", "minute-price = 1000000000\n"}}},
      {"a day beyond the range prints nothing of itself",
       {"--daily", "--tariff=plan"},
       Banner() + kDayCostHead +
           "Exception EInvalidOp in module zevranto at ADDRESS.\r\nInvalid floating point operation.",
       "zevranto: Invalid floating point operation\n",
       1,
       {{"isdn.cfg", kTarvikCfg},
        {"isdn.log",
         Disc("Wed, Jan 01 10:00:00 2003", "net", "TT=500000") + Disc("Wed, Jan 01 11:00:00 2003", "net", "TT=500000")},
        {"plan", "unit-seconds = 1\nunit-price = 1000000000\n"}}},
      {"CSV periods are dates of the calendar",
       {"--daily", "--format=csv"},
       "kind,year,month,day,rx,tx,total,mbyte,seconds,minutes,errors,period\nday,2002,Oct,07,1000,100,1100,0,60,1,0,"
       "2002-10-07\nmonth,2002,Oct,,1000,100,1100,0,60,1,0,2002-10\nday,2003,Feb,29,1,0,1,0,0,0,0,\nmonth,2003,Feb,,1,"
       "0,1,0,0,0,0,2003-02\nday,2004,Feb,29,2,0,2,0,0,0,0,2004-02-29\nday,2004,Feb,3x,4,0,4,0,0,0,0,\nday,2004,Feb, "
       "7,8,0,8,0,0,0,0,\nmonth,2004,Feb,,14,0,14,0,0,0,0,2004-02\nday,2004,Ocx,07,16,0,16,0,0,0,0,\nmonth,2004,Ocx,,"
       "16,0,16,0,0,0,0,\n",
       "",
       0,
       cfgAnd(oct07 + Disc("Sat, Feb 29 10:00:00 2003", "net", "RX=1") +
              Disc("Sun, Feb 29 10:00:00 2004", "net", "RX=2") + Disc("Sun, Feb 3x 10:00:00 2004", "net", "RX=4") +
              Disc("Sun, Feb  7 10:00:00 2004", "net", "RX=8") + Disc("Sun, Ocx 07 10:00:00 2004", "net", "RX=16"))},
      {"JSON has days and months",
       {"--daily", "--format=json"},
       "{\"connection\":null,\"days\":[{\"year\":\"2002\",\"month\":\"Oct\",\"day\":\"07\",\"rx\":1000,\"tx\":100,"
       "\"total\":1100,\"mbyte\":0,\"seconds\":60,\"minutes\":1,\"errors\":0,\"period\":\"2002-10-07\"},{\"year\":"
       "\"2002\",\"month\":\"Oct\",\"day\":\"08\",\"rx\":2000,\"tx\":200,\"total\":2200,\"mbyte\":0,\"seconds\":120,"
       "\"minutes\":2,\"errors\":1,\"period\":\"2002-10-08\"},{\"year\":\"2002\",\"month\":\"Nov\",\"day\":\"01\","
       "\"rx\":9,\"tx\":0,\"total\":9,\"mbyte\":0,\"seconds\":0,\"minutes\":0,\"errors\":0,\"period\":\"2002-11-01\"}],"
       "\"months\":[{\"year\":\"2002\",\"month\":\"Oct\",\"rx\":3000,\"tx\":300,\"total\":3300,\"mbyte\":0,\"seconds\":"
       "180,\"minutes\":3,\"errors\":1,\"period\":\"2002-10\"},{\"year\":\"2002\",\"month\":\"Nov\",\"rx\":9,\"tx\":0,"
       "\"total\":9,\"mbyte\":0,\"seconds\":0,\"minutes\":0,\"errors\":0,\"period\":\"2002-11\"}],\"lines_read\":3,"
       "\"lines_processed\":3}\n",
       "",
       0,
       cfgAnd(oct07 + oct08 + Disc("Fri, Nov 01 10:00:00 2002", "net", "RX=9"))},
      {"JSON of no record",
       {"--daily", "--format=json"},
       "{\"connection\":null,\"days\":[],\"months\":[],\"lines_read\":0,\"lines_processed\":0}\n",
       "zevranto: 'isdn.log': no such file, nor any older generation\n",
       0,
       {{"isdn.cfg", kTarvikCfg}}}};
}
INSTANTIATE_TEST_SUITE_P(DailyRowsAreRunsOfDays, EndToEnd, ::testing::ValuesIn(DailyRowsAreRunsOfDays()),
                         ProgramCaseName);

}  // namespace
}  // namespace zevranto
