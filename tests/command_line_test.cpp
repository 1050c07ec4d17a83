// The options, usage errors and the lines on standard error, each row a run of the program.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_case.h"
#include "test_support.h"

namespace zevranto {
namespace {

using testing::Disc;
using testing::kCfg;
using Case = testing::ProgramCase;

// Seven lines, six of them with a DISC field and so counted; the CONNECT line is only read. Uni
// Hamburg comes in two spellings, one record has no name, and the month text Jxn leaves one record
// without a valid date, which a range leaves out. The rows below rest on these figures: January
// 2003 received 4000 + 8000 = 12,000.
const std::string kLog = Disc("Sat, Nov 30 21:00:00 2002", "Uni Hamburg", "RX=1000 TX=100 TT=60 ERR=1") +
                         Disc("Sun, Dec 01 08:00:00 2002", "T-Online", "RX=2000 TX=200 TT=120") +
                         "Sun, Dec 01 09:00:00 2002 CN=\"T-Online\" CONNECT 64000\r\n" +
                         Disc("Wed, Jan 01 00:30:00 2003", "uni hamburg", "RX=4000 TX=400 TT=61 ERR=2") +
                         "Wed, Jan 01 00:40:00 2003 DISC=0 RX=8000\r\n" +
                         Disc("Wed, Jxn 01 00:50:00 2003", "T-Online", "RX=16000") +
                         Disc("Sat, Feb 01 10:00:00 2003", "T-Online", "RX=32000 TX=3200 TT=3600");

const std::map<std::string, std::string> kFiles = {{"isdn.cfg", kCfg}, {"isdn.log", kLog}};

// The tables below are instantiated on this one fixture under different prefixes. The plain tests
// at the end share its name but take no row; GoogleTest keeps them apart because a parameterized
// suite's name starts with its prefix.
class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, PrintsExactlyTheExpectedBytes) { testing::ExpectTheRow(GetParam()); }

// In pieces of 64 bytes at two and four jobs, a machine document through its temporary file.
TEST_P(CommandLine, PrintsTheSameInSmallPiecesAtTwoAndFourJobs) { testing::ExpectTheRowInPieces(GetParam()); }

using testing::ProgramCaseName;

// Help and a usage error end the run at the options, before any log is read: those rows
// are not run in pieces.
std::vector<Case> InPiecesWhereALogIsRead(std::vector<Case> rows) {
  // Works on its own copy of the rows. A row is known by what it expects: the word @help for the
  // help text, or status 2 for a usage error. The reason stored here marks the row as left out of
  // the test in pieces.
  for (Case& row : rows)
    if (row.output == "@help" || row.exitStatus == 2)
      row.notInPieces = "the options end the run before any log is read";
  return rows;
}

// Messages about the options end in this hint. Those about the content or the opening of a tariff
// file do not, so their rows spell the whole line out though the status is 2 as well.
std::string Usage(std::string_view error) { return "zevranto: " + std::string(error) + " (try 'zevranto --help')\n"; }

std::vector<Case> UsageErrors() {
  // Options are read in the order given, also within a word: -hx prints the help before x is seen,
  // while --x before --help is an error. A year alone is its first month for --from and its last
  // for --to, hence 2003-01 is later than 2002. Messages name an abbreviated option in full, --per
  // as --per-connection; an abbreviation that fits two options lists both. Typed control bytes are
  // quoted: an escape becomes \e, a line end \n, others \x and two digits.
  return {
      {"an unknown long option", {"--x"}, "", Usage("unknown option '--x'"), 2, kFiles},
      {"an unknown short option", {"-x"}, "", Usage("unknown option '-x'"), 2, kFiles},
      {"an unknown option after help", {"-hx"}, "@help", "", 0, kFiles},
      {"a missing value", {"--format"}, "", Usage("option '--format' needs a value"), 2, kFiles},
      {"a missing directory", {"-C"}, "", Usage("option '-C' needs a value"), 2, kFiles},
      {"a value for an option without one",
       {"--per-connection=yes"},
       "",
       Usage("option '--per-connection' takes no value"),
       2,
       kFiles},
      {"an unknown format", {"--format=xml"}, "", Usage("invalid format 'xml' (table, csv, json or svg)"), 2, kFiles},
      {"a month that does not exist",
       {"--from=2003-13"},
       "",
       Usage("invalid month '2003-13' for --from (YYYY-MM or YYYY)"),
       2,
       kFiles},
      {"a month without its year",
       {"--to=03-01"},
       "",
       Usage("invalid month '03-01' for --to (YYYY-MM or YYYY)"),
       2,
       kFiles},
      {"a year of three digits",
       {"--from=203"},
       "",
       Usage("invalid month '203' for --from (YYYY-MM or YYYY)"),
       2,
       kFiles},
      {"a year and a month too many",
       {"--to=20031"},
       "",
       Usage("invalid month '20031' for --to (YYYY-MM or YYYY)"),
       2,
       kFiles},
      {"from a year after to its month",
       {"--from=2003", "--to=2002-12"},
       "",
       Usage("--from is later than --to"),
       2,
       kFiles},
      {"from a month after to its year",
       {"--from=2003-01", "--to=2002"},
       "",
       Usage("--from is later than --to"),
       2,
       kFiles},
      {"from later than to", {"--from=2003-02", "--to=2003-01"}, "", Usage("--from is later than --to"), 2, kFiles},
      {"a directory that cannot be entered",
       {"-C", "/no/such/dir"},
       "",
       Usage("cannot enter directory '/no/such/dir': No such file or directory"),
       2,
       kFiles},
      {"a usage error before help", {"--x", "--help"}, "", Usage("unknown option '--x'"), 2, kFiles},
      {"a control byte in a short option", {"-\x03"}, "", Usage("unknown option '-\\x03'"), 2, kFiles},
      {"a line end and an escape in a long option",
       {"--x\nzevranto: fake\x1b[2J"},
       "",
       Usage("unknown option '--x\\nzevranto: fake\\e[2J'"),
       2,
       kFiles},
      {"an escape in a format",
       {"--format=\x1b]0;x\a"},
       "",
       Usage("invalid format '\\e]0;x\\x07' (table, csv, json or svg)"),
       2,
       kFiles},
      // getopt stays on a word of short options to its last letter: the word before is older.
      {"an unknown letter after a long option", {"--p", "-net"}, "", Usage("unknown option '-n'"), 2, kFiles},
      {"an unknown letter after a long option and its value",
       {"--jobs=2", "-xj"},
       "",
       Usage("unknown option '-x'"),
       2,
       kFiles},
      {"an unknown letter after a long option that needs a value",
       {"--format=csv", "-qh"},
       "",
       Usage("unknown option '-q'"),
       2,
       kFiles},
      {"an abbreviation given a value", {"--per=1"}, "", Usage("option '--per-connection' takes no value"), 2, kFiles},
      {"help abbreviated and given a value", {"--he=x"}, "", Usage("option '--help' takes no value"), 2, kFiles},
      {"version abbreviated and given a value",
       {"--vers=1"},
       "",
       Usage("option '--version' takes no value"),
       2,
       kFiles},
      {"an ambiguous abbreviation", {"--f=csv"}, "", Usage("option '--f' is ambiguous: --format, --from"), 2, kFiles},
      {"an abbreviation without its value", {"--form"}, "", Usage("option '--format' needs a value"), 2, kFiles},
      {"an abbreviation is taken",
       {"--form=csv", "--per", "nobody"},
       "kind,connection,rx,tx,total,mbyte,seconds,minutes,errors\n",
       "zevranto: no record of the connection 'nobody'\n",
       0,
       kFiles},
      {"no jobs", {"--jobs=0"}, "", Usage("invalid number of jobs '0' (1 to 1024)"), 2, kFiles},
      {"jobs that are no number", {"-j", "four"}, "", Usage("invalid number of jobs 'four' (1 to 1024)"), 2, kFiles},
      {"too many jobs", {"-j2000"}, "", Usage("invalid number of jobs '2000' (1 to 1024)"), 2, kFiles},
      {"an earlier -C that cannot be entered",
       {"-C", "nodir", "-C", "a/b"},
       "",
       Usage("cannot enter directory 'nodir': No such file or directory"),
       2,
       kFiles},
      {"a directory name with an escape",
       {"-C", "no\x1b[2Jdir"},
       "",
       Usage("cannot enter directory 'no\\e[2Jdir': No such file or directory"),
       2,
       kFiles}};
}
// The prefix must differ from the other instantiations of CommandLine. The rows pass through
// InPiecesWhereALogIsRead because a run that reads no log has nothing to cut in pieces.
INSTANTIATE_TEST_SUITE_P(UsageErrors, CommandLine, ::testing::ValuesIn(InPiecesWhereALogIsRead(UsageErrors())),
                         ProgramCaseName);

// The combinations of --check, then the tariff file, then its limits, once every option is read.
std::vector<Case> TariffErrors() {
  // A copy, so that kFiles stays without a plan. The row of --check with --per-connection names a
  // plan that kFiles lacks, which shows that the bad combination is reported before the tariff
  // file is opened.
  std::map<std::string, std::string> files = kFiles;
  files["plan"] = "limit-cost = 5\n";
  // Lies in a subdirectory beside the valid plan above. The setting is repeated in the third line,
  // the comment line being counted, so the error plan:3 proves that the file is looked up in the
  // directory entered with -C and not where the run began.
  files["dir/plan"] = "# a plan\nunit-price = 0.01\nunit-price = 0.02\n";
  // A second point makes this no amount. It is used with and without --check: the error is the
  // same, as the file is read before its limits are looked for.
  files["bad"] = "monthly-fee = 1.5.0\n";
  // The name of a setting comes back in the message, so its escape must come out as \e.
  files["escape"] = "\x1b[2J = 1\n";
  // With -d, --check and --per-connection together three rules are broken, and the one on --check
  // with --per-connection is reported though -d comes first. A conflict is found after the last
  // option, so --check --help prints the help and says nothing of the missing --tariff. The tariff
  // file is read later still: -h after --tariff=bad wins over the file's error. --check takes a
  // month alone, not a year as --from does.
  return {
      {"check without a tariff", {"--check"}, "", Usage("--check needs --tariff"), 2, kFiles},
      {"check per connection",
       {"--check", "--per-connection", "--tariff=plan"},
       "",
       Usage("--check cannot be used with --per-connection"),
       2,
       kFiles},
      {"check by day", {"--tariff=plan", "-d", "--check"}, "", Usage("--check cannot be used with --daily"), 2, files},
      {"days per connection",
       {"--per-connection", "--daily"},
       "",
       Usage("--daily cannot be used with --per-connection"),
       2,
       files},
      {"days per connection, checked",
       {"-d", "--check", "--per-connection", "--tariff=plan"},
       "",
       Usage("--check cannot be used with --per-connection"),
       2,
       files},
      {"days by any abbreviation of daily",
       {"--da", "--per-connection"},
       "",
       Usage("--daily cannot be used with --per-connection"),
       2,
       files},
      {"daily takes no value", {"--daily=yes"}, "", Usage("option '--daily' takes no value"), 2, kFiles},
      {"a d alone is ambiguous", {"--d"}, "", Usage("option '--d' is ambiguous: --directory, --daily"), 2, kFiles},
      {"check with a range",
       {"--tariff=plan", "--from=2003-01", "--check"},
       "",
       Usage("--check cannot be used with --from"),
       2,
       files},
      {"check to a month",
       {"--tariff=plan", "--to=2003-01", "--check"},
       "",
       Usage("--check cannot be used with --to"),
       2,
       files},
      {"check as CSV",
       {"--tariff=plan", "--check", "--format=csv"},
       "",
       Usage("--check cannot be used with --format=csv"),
       2,
       files},
      {"check as SVG",
       {"--tariff=plan", "--format=svg", "--check"},
       "",
       Usage("--check cannot be used with --format=svg"),
       2,
       files},
      {"a checked month that does not exist",
       {"--tariff=plan", "--check=2003-13"},
       "",
       Usage("invalid month '2003-13' for --check (YYYY-MM)"),
       2,
       files},
      {"check takes a month, not a year",
       {"--tariff=plan", "--check=2003"},
       "",
       Usage("invalid month '2003' for --check (YYYY-MM)"),
       2,
       files},
      {"an ambiguous t", {"--t=plan"}, "", Usage("option '--t' is ambiguous: --to, --tariff"), 2, kFiles},
      {"a tariff without its file", {"--tariff"}, "", Usage("option '--tariff' needs a value"), 2, kFiles},
      {"a tariff file that is missing",
       {"--tariff=none"},
       "",
       "zevranto: none: No such file or directory\n",
       2,
       kFiles},
      {"a tariff file that is a directory", {"--tariff=."}, "", "zevranto: .: Is a directory\n", 2, kFiles},
      {"a bad line names the file and the line",
       {"--tariff=bad"},
       "",
       "zevranto: bad:1: invalid value '1.5.0' for monthly-fee (digits with up to 4 decimals, at most 1000000000)\n",
       2,
       files},
      {"the tariff file is taken in the directory entered",
       {"-C", "@dir", "-C", "dir", "--tariff=plan"},
       "",
       "zevranto: plan:3: repeated setting 'unit-price'\n",
       2,
       files},
      {"a tariff's text is quoted",
       {"--tariff=escape"},
       "",
       "zevranto: escape:1: unknown setting '\\e[2J'\n",
       2,
       files},
      {"the file before its limits",
       {"--tariff=bad", "--check"},
       "",
       "zevranto: bad:1: invalid value '1.5.0' for monthly-fee (digits with up to 4 decimals, at most 1000000000)\n",
       2,
       files},
      {"help read first wins", {"--check", "--help"}, "@help", "", 0, kFiles},
      {"help wins over a bad tariff file", {"--tariff=bad", "-h"}, "@help", "", 0, files}};
}
INSTANTIATE_TEST_SUITE_P(TariffErrors, CommandLine, ::testing::ValuesIn(TariffErrors()), ProgramCaseName);

// --help and --version act where they are read: what follows is not looked at, and the
// checks that need every option are not made.
std::vector<Case> HelpInOrder() {
  // An unknown option fails as it is read, so --x before --help is an error in the table of usage
  // errors. The order of a range and the entering of a -C directory wait until the options end, so
  // a later help is printed before either can fail. Behind help even --bogus is not looked at.
  return {
      {"help after a range the wrong way round", {"--to=2003-01", "--from=2003-05", "--help"}, "@help", "", 0, kFiles},
      {"help before a range the wrong way round", {"--help", "--to=2003-01", "--from=2003-05"}, "@help", "", 0, kFiles},
      {"help before an unknown option", {"--help", "--bogus"}, "@help", "", 0, kFiles},
      {"help before a directory that cannot be entered", {"-C", "/no/such/dir", "-h"}, "@help", "", 0, kFiles},
      {"help before a bad format", {"-h", "--format=xml"}, "@help", "", 0, kFiles}};
}
INSTANTIATE_TEST_SUITE_P(HelpInOrder, CommandLine, ::testing::ValuesIn(InPiecesWhereALogIsRead(HelpInOrder())),
                         ProgramCaseName);

// The table format opens with these lines, ended by CR LF; csv, json and svg have none of them.
// kAll below is built from it, which works because the constants of one file are initialized from
// top to bottom.
const std::string kBanner =
    "Zevranto beta 0.3 29-Jun-03 - Tarvik Connection Log Analyzer\r\n"
    "Monthly traffic of the connection log named in isdn.cfg; no file is written.\r\n\r\n";
// The heading for a run without a name; with one, a line quoting the name as typed takes its
// place.
const std::string kAll = kBanner + "All connections regardless of connection names:\r\n\r\n";
// Ends with the double rule, so a row can follow at once. The first column is 8 wide, Rx 15, Tx 14
// and Total 15, with one blank between: the expected rows must keep these widths.
const std::string kHead =
    testing::CrLf({" Month          Rx             Tx            Total       MByte   Time   Errors",
                   "======== =============== ============== =============== ======= ======= ======"});
// Stands above a Sum row; kDouble closes the block below it. Both are without a line end, which
// CrLf adds.
constexpr std::string_view kSingle = "-------- --------------- -------------- --------------- ------- ------- ------";
constexpr std::string_view kDouble = "======== =============== ============== =============== ======= ======= ======";

// Lines read counts the whole log, lines processed only the records left after the range and the
// name. The elapsed time differs from run to run, so the expected text has # where its figure
// would be.
std::string Statistics(std::string_view read, std::string_view processed) {
  return "\r\n" + std::string(read) + " lines read, " + std::string(processed) + " lines processed, # ms elapsed\r\n";
}

std::vector<Case> Options() {
  // Shared by three ways of asking for the same range: both months, an open end, and the year 2003
  // for --from. January holds 4000 and the nameless 8000, and its 61 s show as 0:02 since a begun
  // minute counts. The 16,000 of Jxn are in neither month, which leaves three records processed.
  const std::string range2003 =
      kAll + kHead +
      testing::CrLf({"Jan 2003          12,000            400          12,400       0    0:02      2",
                     "Feb 2003          32,000          3,200          35,200       0    1:00      0", kSingle,
                     "Sum 2003          44,000          3,600          47,600       0    1:02      2", kDouble}) +
      Statistics("7", "3");
  // Without a range Jxn counts, as in the per-connection row: 2000 + 16000 + 32000 = 50,000 for
  // T-Online. The first spelling met names a connection, and the filter ignores case. A machine
  // format that finds no record gives its heading or empty lists alone. In the csv row on Latin-1
  // the year 20,2 is quoted for its comma, and the period is empty since the month is none. With
  // -C given three times, the record of 9 bytes lies in sub, so the figure tells which log was
  // read.
  return {
      {"a range of months, both ends included", {"--from=2003-01", "--to=2003-02"}, range2003, "", 0, kFiles},
      // The record with the month text "Jxn" has no valid date: it closes no period.
      {"a range open at its end", {"--from=2003-01"}, range2003, "", 0, kFiles},
      {"a year for --from is from its January", {"--from=2003"}, range2003, "", 0, kFiles},
      {"a year for --from and --to is the whole year",
       {"--format=csv", "--from=2002", "--to=2002"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n"
       "month,2002,Nov,1000,100,1100,0,60,1,1,2002-11\n"
       "month,2002,Dec,2000,200,2200,0,120,2,0,2002-12\n"
       "year,2002,,3000,300,3300,0,180,3,1,2002\n",
       "",
       0,
       kFiles},
      {"a range open at its start",
       {"--to=2002-11"},
       kAll + kHead +
           testing::CrLf({"Nov 2002           1,000            100           1,100       0    0:01      1", kSingle,
                          "Sum 2002           1,000            100           1,100       0    0:01      1", kDouble}) +
           Statistics("7", "1"),
       "",
       0,
       kFiles},
      {"a range without a record",
       {"--from=2010-01"},
       kAll + kHead +
           testing::CrLf({"                0              0               0       0    0:00      0", kSingle,
                          "Sum                0              0               0       0    0:00      0", kDouble}) +
           Statistics("7", "0"),
       "",
       0,
       kFiles},
      {"per connection",
       {"--per-connection"},
       kAll +
           testing::CrLf({"Connection           Rx             Tx            Total       MByte   Time   Errors",
                          "============= =============== ============== =============== ======= ======= ======",
                          "\"Uni Hamburg\"           5,000            500           5,500       0    0:03      3",
                          "\"T-Online\"             50,000          3,400          53,400       0    1:02      0",
                          "(none)                  8,000              0           8,000       0    0:00      0",
                          "------------- --------------- -------------- --------------- ------- ------- ------",
                          "Total                  63,000          3,900          66,900       0    1:05      3",
                          "============= =============== ============== =============== ======= ======= ======"}) +
           Statistics("7", "6"),
       "",
       0,
       kFiles},
      {"per connection with a filter and a range",
       {"--per-connection", "--from=2003-01", "t-online"},
       kBanner + "Connections logged as \"t-online\":\r\n\r\n" +
           testing::CrLf({"Connection        Rx             Tx            Total       MByte   Time   Errors",
                          "========== =============== ============== =============== ======= ======= ======",
                          "\"T-Online\"          32,000          3,200          35,200       0    1:00      0",
                          "---------- --------------- -------------- --------------- ------- ------- ------",
                          "Total               32,000          3,200          35,200       0    1:00      0",
                          "========== =============== ============== =============== ======= ======= ======"}) +
           Statistics("7", "1"),
       "",
       0,
       kFiles},
      {"a name that begins with a dash after --",
       {"--", "-net"},
       kBanner + "Connections logged as \"-net\":\r\n\r\n" + kHead +
           testing::CrLf({"                0              0               0       0    0:00      0", kSingle,
                          "Sum                0              0               0       0    0:00      0", kDouble}) +
           Statistics("7", "0"),
       "zevranto: no record of the connection '-net'\n",
       0,
       kFiles},
      {"options after the name",
       {"uni hamburg", "--to=2002-12"},
       kBanner + "Connections logged as \"uni hamburg\":\r\n\r\n" + kHead +
           testing::CrLf({"Nov 2002           1,000            100           1,100       0    0:01      1", kSingle,
                          "Sum 2002           1,000            100           1,100       0    0:01      1", kDouble}) +
           Statistics("7", "1"),
       "",
       0,
       kFiles},
      {"csv",
       {"--format=csv", "--to=2002-12"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n"
       "month,2002,Nov,1000,100,1100,0,60,1,1,2002-11\n"
       "month,2002,Dec,2000,200,2200,0,120,2,0,2002-12\n"
       "year,2002,,3000,300,3300,0,180,3,1,2002\n",
       "",
       0,
       kFiles},
      {"csv without a record",
       {"--format=csv", "nobody"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n",
       "zevranto: no record of the connection 'nobody'\n",
       0,
       kFiles},
      {"csv per connection",
       {"--format=csv", "--per-connection", "--from=2003-02"},
       "kind,connection,rx,tx,total,mbyte,seconds,minutes,errors\n"
       "connection,T-Online,32000,3200,35200,0,3600,60,0\n"
       "total,,32000,3200,35200,0,3600,60,0\n",
       "",
       0,
       kFiles},
      {"json",
       {"--format=json", "uni hamburg"},
       "{\"connection\":\"uni hamburg\",\"months\":["
       "{\"year\":\"2002\",\"month\":\"Nov\",\"rx\":1000,\"tx\":100,\"total\":1100,\"mbyte\":0,\"seconds\":60,"
       "\"minutes\":1,\"errors\":1,\"period\":\"2002-11\"},"
       "{\"year\":\"2003\",\"month\":\"Jan\",\"rx\":4000,\"tx\":400,\"total\":4400,\"mbyte\":0,\"seconds\":61,"
       "\"minutes\":2,\"errors\":2,\"period\":\"2003-01\"}],\"years\":["
       "{\"year\":\"2002\",\"rx\":1000,\"tx\":100,\"total\":1100,\"mbyte\":0,\"seconds\":60,\"minutes\":1,\"errors\":1,"
       "\"period\":\"2002\"},"
       "{\"year\":\"2003\",\"rx\":4000,\"tx\":400,\"total\":4400,\"mbyte\":0,\"seconds\":61,\"minutes\":2,\"errors\":2,"
       "\"period\":\"2003\"}],\"lines_read\":7,\"lines_processed\":2}\n",
       "",
       0,
       kFiles},
      {"json: no period for a month text or a year text that is none",
       {"--format=json"},
       "{\"connection\":null,\"months\":["
       "{\"year\":\"2003\",\"month\":\"Jxn\",\"rx\":1,\"tx\":0,\"total\":1,\"mbyte\":0,\"seconds\":0,"
       "\"minutes\":0,\"errors\":0,\"period\":null},"
       "{\"year\":\"20x3\",\"month\":\"Feb\",\"rx\":2,\"tx\":0,\"total\":2,\"mbyte\":0,\"seconds\":0,"
       "\"minutes\":0,\"errors\":0,\"period\":null}],\"years\":["
       "{\"year\":\"2003\",\"rx\":1,\"tx\":0,\"total\":1,\"mbyte\":0,\"seconds\":0,\"minutes\":0,\"errors\":0,"
       "\"period\":\"2003\"},"
       "{\"year\":\"20x3\",\"rx\":2,\"tx\":0,\"total\":2,\"mbyte\":0,\"seconds\":0,\"minutes\":0,\"errors\":0,"
       "\"period\":null}],\"lines_read\":2,\"lines_processed\":2}\n",
       "",
       0,
       {{"isdn.cfg", kCfg},
        {"isdn.log", "Wed, Jxn 01 00:50:00 2003 DISC=0 RX=1\r\nSat, Feb 01 10:00:00 20x3 DISC=0 RX=2\r\n"}}},
      {"json without a record",
       {"--format=json", "--from=2010-01"},
       "{\"connection\":null,\"months\":[],\"years\":[],\"lines_read\":7,\"lines_processed\":0}\n",
       "",
       0,
       kFiles},
      {"json per connection",
       {"--format=json", "--per-connection", "--to=2002-11"},
       "{\"connection\":null,\"connections\":[{\"name\":\"Uni Hamburg\",\"rx\":1000,\"tx\":100,\"total\":1100,"
       "\"mbyte\":0,\"seconds\":60,\"minutes\":1,\"errors\":1}],\"total\":{\"rx\":1000,\"tx\":100,\"total\":1100,"
       "\"mbyte\":0,\"seconds\":60,\"minutes\":1,\"errors\":1},\"lines_read\":7,\"lines_processed\":1}\n",
       "",
       0,
       kFiles},
      {"json escapes every byte beyond ASCII and every control byte",
       {"--format=json", "--per-connection"},
       "{\"connection\":null,\"connections\":[{\"name\":\"M\\u00FCn\\\\\\u0009\",\"rx\":1,\"tx\":0,\"total\":1,"
       "\"mbyte\":0,\"seconds\":0,\"minutes\":0,\"errors\":0}],\"total\":{\"rx\":1,\"tx\":0,\"total\":1,\"mbyte\":0,"
       "\"seconds\":0,\"minutes\":0,\"errors\":0},\"lines_read\":1,\"lines_processed\":1}\n",
       "",
       0,
       {{"isdn.cfg", kCfg}, {"isdn.log", "Sat, Nov 30 21:00:00 2002 CN=\"M\xFCn\\\t\" DISC=0 RX=1\r\n"}}},
      {"csv quotes and writes Latin-1 as UTF-8",
       {"--format=csv"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n"
       "month,\"20,2\",M\xC3\xA4r,1,0,1,0,0,0,0,\n"
       "year,\"20,2\",,1,0,1,0,0,0,0,\n",
       "",
       0,
       {{"isdn.cfg", kCfg}, {"isdn.log", "Sat, M\xE4r 30 21:00:00 20,2 DISC=0 RX=1\r\n"}}},
      {"-C taken from the -C before, an empty one changing nothing",
       {"-C", "@dir", "-C", "", "-C", "sub", "--format=csv", "--to=2002-11"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n"
       "month,2002,Nov,9,0,9,0,0,0,0,2002-11\nyear,2002,,9,0,9,0,0,0,0,2002\n",
       "",
       0,
       {{"isdn.cfg", kCfg},
        {"isdn.log", kLog},
        {"sub/isdn.cfg", kCfg},
        {"sub/isdn.log", Disc("Sat, Nov 30 21:00:00 2002", "x", "RX=9")}}},
      {"a closing quote that was never opened",
       {"--format=csv", "--per-connection"},
       "kind,connection,rx,tx,total,mbyte,seconds,minutes,errors\n"
       "connection,\" \"\"Net\"\"\",1,0,1,0,0,0,0\nconnection,\"A\"\" DISC=0 RX=4\",4,0,4,0,0,0,0\n"
       "connection,,8,0,8,0,0,0,0\ntotal,,13,0,13,0,0,0,0\n",
       "",
       0,
       {{"isdn.cfg", kCfg},
        {"isdn.log",
         "Sat, Nov 30 21:00:00 2002 CN= \"Net\" DISC=0 RX=1\r\n"
         "Sat, Nov 30 21:00:00 2002 CN=A\" DISC=0 RX=4\r\n"
         "Sat, Nov 30 21:00:00 2002 CN=\"\" DISC=0 RX=8\r\n"}}},
      {"four jobs give the bytes of one",
       {"-j", "4", "--format=csv", "--to=2002-12"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n"
       "month,2002,Nov,1000,100,1100,0,60,1,1,2002-11\n"
       "month,2002,Dec,2000,200,2200,0,120,2,0,2002-12\n"
       "year,2002,,3000,300,3300,0,180,3,1,2002\n",
       "",
       0,
       kFiles},
      {"a directory given with -C",
       {"-C", "@dir", "--format=csv", "--to=2002-11"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n"
       "month,2002,Nov,1000,100,1100,0,60,1,1,2002-11\nyear,2002,,1000,100,1100,0,60,1,1,2002\n",
       "",
       0,
       kFiles}};
}
INSTANTIATE_TEST_SUITE_P(Options, CommandLine, ::testing::ValuesIn(Options()), ProgramCaseName);

// A report of nothing still has a row of zeros without a month and a Sum without a year, between
// the usual rules. It serves for a missing log and for names that match no record.
const std::string kEmptyRows =
    kHead + testing::CrLf({"                0              0               0       0    0:00      0", kSingle,
                           "Sum                0              0               0       0    0:00      0", kDouble});

// Not one generation of the log there: a line on standard error says so, the report is the
// empty one, and --check, whose status a cron job acts on, prints nothing and fails.
std::vector<Case> MissingLog() {
  // isdn.cfg names a log that is not laid down. The plan is there for the --check rows; the others
  // give no --tariff.
  const std::map<std::string, std::string> files = {{"isdn.cfg", "LogFile: missing.log\r\n"},
                                                    {"plan", "limit-minutes = 600\n"}};
  // One line for the log and its older generations together, the same in each format. It names the
  // file as isdn.cfg gives it, not by a full path.
  const std::string line = "zevranto: 'missing.log': no such file, nor any older generation\n";
  // The whole chart for no record: with no value to scale by, the axis runs from 0 to 1, and a
  // text in the middle replaces the bars. It is compared as a whole, so a change of size, colour
  // or wording in the drawing shows here.
  const std::string emptyChart =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"480\" viewBox=\"0 0 960 480\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
      "<text x=\"480\" y=\"30\" text-anchor=\"middle\" font-size=\"18\">MByte per month of all connections</text>\n"
      "<line x1=\"85\" y1=\"400\" x2=\"940\" y2=\"400\" stroke=\"#dddddd\"/>\n"
      "<text x=\"82\" y=\"404\" text-anchor=\"end\">0</text>\n"
      "<line x1=\"85\" y1=\"60\" x2=\"940\" y2=\"60\" stroke=\"#dddddd\"/>\n"
      "<text x=\"82\" y=\"64\" text-anchor=\"end\">1</text>\n"
      "<text x=\"515\" y=\"230\" text-anchor=\"middle\" fill=\"#666666\">No record counted: nothing to draw</text>\n"
      "<line x1=\"90\" y1=\"400\" x2=\"940\" y2=\"400\" stroke=\"#000000\"/>\n"
      "<line x1=\"90\" y1=\"60\" x2=\"90\" y2=\"400\" stroke=\"#000000\"/>\n"
      "</svg>\n";
  std::map<std::string, std::string> older = files;
  // Empty, and numbered 9 with no lower number present: a generation counts by being there, not by
  // having records, and a gap before it does not end the search.
  older["missing.log.9"] = "";
  // The reports end with status 0 although nothing was read; the --check rows end with 1 and print
  // nothing, so a missing log is not taken for a month within its limits. With the empty
  // generation present the same check gives a line of zeros and status 0. May 2003 is over by any
  // present clock, which makes its estimate fixed without faketime.
  return {
      {"in the table", {}, kAll + kEmptyRows + Statistics("0", "0"), line, 0, files},
      {"in csv", {"--format=csv"}, "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n", line, 0, files},
      {"in json",
       {"--format=json"},
       "{\"connection\":null,\"months\":[],\"years\":[],\"lines_read\":0,\"lines_processed\":0}\n",
       line,
       0,
       files},
      {"in svg", {"--format=svg"}, emptyChart, line, 0, files},
      {"with check", {"--tariff=plan", "--check=2003-05"}, "", line, 1, files},
      {"with check in json", {"--tariff=plan", "--check", "--format=json"}, "", line, 1, files},
      // The log itself says it: no second line for the name.
      {"with a name",
       {"--format=csv", "net"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n",
       line,
       0,
       files},
      {"an escape in its name",
       {"--format=csv"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n",
       "zevranto: 'logs/mi\\e[2Jssing.log': no such file, nor any older generation\n",
       0,
       {{"isdn.cfg", "LogFile: logs/mi\x1b[2Jssing.log\r\n"}}},
      {"an empty older generation is one",
       {"--format=csv"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n",
       "",
       0,
       older},
      {"an empty older generation with check",
       {"--tariff=plan", "--check=2003-05"},
       "2003-05 minutes: 0 of 600 (0%), estimate 0 (0%)\n",
       "",
       0,
       older}};
}
INSTANTIATE_TEST_SUITE_P(MissingLog, CommandLine, ::testing::ValuesIn(MissingLog()), ProgramCaseName);

// A name typed in a UTF-8 locale matches the log's Latin-1 bytes as well as its own UTF-8;
// a name that no counted record had gets a line on standard error, the report unchanged.
std::vector<Case> ConnectionNames() {
  const std::string stamp = "Sat, Nov 30 21:00:00 2002 ";
  // Two records in one month: the one under test with RX=5 and another with RX=7. The figure in
  // the report thus tells which was counted: 5 the wanted one alone, 12 both.
  auto log = [&](std::string_view name) {
    return std::map<std::string, std::string>{{"isdn.cfg", kCfg},
                                              {"isdn.log", stamp + "CN=\"" + std::string(name) + "\" DISC=0 RX=5\r\n" +
                                                               stamp + "CN=\"Uni Hamburg\" DISC=0 RX=7\r\n"}};
  };
  // The same name in two encodings: the letter after M is the byte FC in Latin-1 and the pair C3
  // BC in UTF-8. A name typed in UTF-8 must find either.
  const std::map<std::string, std::string> latin1 = log("M\xfcnchen Net"), utf8Log = log("M\xc3\xbcnchen Net");
  // glibc looks for locales under LOCPATH, so the run does not depend on what the system has
  // installed. LC_CTYPE is the category that decides how the typed bytes are read as characters.
  const std::map<std::string, std::string> utf8 = {{"LOCPATH", "@locales"}, {"LC_CTYPE", "de_DE.UTF-8"}};
  // The hexadecimal escape ends at n, which is no hex digit. A letter from a to f in that place
  // would be taken into the escape, so such a name needs the literal cut in two.
  const std::string munich = "M\xc3\xbcnchen Net";
  // The heading repeats the typed bytes unchanged, even where the record matched in another
  // encoding or case. With nothing sent, Total equals Rx, so one padded field serves both.
  auto report = [&](std::string_view typed, std::string_view rx) {
    // One blank and the 15 columns of Rx or Total. The figure must have at most 16 characters, or
    // the subtraction would wrap to a huge count.
    std::string field = std::string(16 - rx.size(), ' ') + std::string(rx);
    return kBanner + "Connections logged as \"" + std::string(typed) + "\":\r\n\r\n" + kHead +
           testing::CrLf({"Nov 2002" + field + "              0" + field + "       0    0:00      0", kSingle,
                          "Sum 2002" + field + "              0" + field + "       0    0:00      0", kDouble}) +
           Statistics("2", "1");
  };
  // The report for a name without a match: two lines read, none processed, and the rows of zeros.
  // The table does not say that the name is unknown, so these rows also expect the notice below on
  // standard error.
  auto none = [&](std::string_view typed) {
    return kBanner + "Connections logged as \"" + std::string(typed) + "\":\r\n\r\n" + kEmptyRows +
           Statistics("2", "0");
  };
  // Takes the name as already quoted, since the form depends on the locale: a letter beyond ASCII
  // stays a character in UTF-8 but comes out as \xc3\xbc elsewhere.
  auto notice = [](std::string_view quoted) {
    return "zevranto: no record of the connection '" + std::string(quoted) + "'\n";
  };
  std::string pieces;  // a record of every connection in many pieces, none of "nobody"
  // Even numbers go to T-Online: 0 + 2 + ... + 38 = 380, the figure expected in the last row. The
  // two names alternate, so that sum must be gathered from pieces spread over the whole log.
  for (int i = 0; i < 40; ++i)
    pieces += Disc("Sat, Nov 30 21:00:00 2002", i % 2 ? "Uni Hamburg" : "T-Online", "RX=" + std::to_string(i));
  const std::map<std::string, std::string> piecesLog = {{"isdn.cfg", kCfg}, {"isdn.log", pieces}};
  const std::string csvHead = "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\n";
  // For the one row that checks a month: Uni Hamburg has calls in November 2002 and January 2003
  // but none in December.
  std::map<std::string, std::string> withPlan = kFiles;
  withPlan["plan"] = "limit-minutes = 600\n";
  // Matching ignores case for a to z only: an umlaut typed as a capital does not match the small
  // one. Bytes that are not valid UTF-8 are taken as they are even in a UTF-8 locale. A name that
  // is not found is no failure: the report is complete and the status 0. JSON writes the typed
  // name by characters: 1F4DE lies beyond FFFF, so the F4DE above 10000 is split into D800 + 3D
  // and DC00 + DE, the pair D83D DCDE.
  return {{"a UTF-8 name matches a Latin-1 record", {munich}, report(munich, "5"), "", 0, latin1, utf8},
          {"a UTF-8 name matches a UTF-8 record", {munich}, report(munich, "5"), "", 0, utf8Log, utf8},
          {"the letters a to z in any case in the Latin-1 form",
           {"m\xc3\xbcNCHEN nET"},
           report("m\xc3\xbcNCHEN nET", "5"),
           "",
           0,
           latin1,
           utf8},
          {"a national letter in another case does not match",
           {"M\xc3\x9cnchen Net"},
           none("M\xc3\x9cnchen Net"),
           notice("M\xc3\x9cnchen Net"),
           0,
           latin1,
           utf8},
          {"a UTF-8 name outside a UTF-8 locale is only its bytes",
           {munich},
           none(munich),
           notice("M\\xc3\\xbcnchen Net"),
           0,
           latin1},
          {"a Latin-1 name in a UTF-8 locale is its bytes",
           {"M\xfcnchen Net"},
           report("M\xfcnchen Net", "5"),
           "",
           0,
           latin1,
           utf8},
          {"a mistyped name", {"uni hambrug"}, none("uni hambrug"), notice("uni hambrug"), 0, latin1},
          {"a name whose records are all outside the range",
           {"--format=csv", "--from=2003-02", "uni hamburg"},
           csvHead,
           notice("uni hamburg"),
           0,
           kFiles},
          {"a name with a record in the range",
           {"--format=csv", "--from=2003-01", "uni hamburg"},
           csvHead + "month,2003,Jan,4000,400,4400,0,61,2,2,2003-01\nyear,2003,,4000,400,4400,0,61,2,2,2003\n",
           "",
           0,
           kFiles},
          {"a name without a record in the checked month",
           {"--tariff=plan", "--check=2002-12", "uni hamburg"},
           "2002-12 minutes: 0 of 600 (0%), estimate 0 (0%)\n",
           notice("uni hamburg"),
           0,
           withPlan},
          {"a name with escapes",
           {"--format=json", "a\x1b[2Jb"},
           "{\"connection\":\"a\\u001B[2Jb\",\"months\":[],\"years\":[],\"lines_read\":7,\"lines_processed\":0}\n",
           notice("a\\e[2Jb"),
           0,
           kFiles},
          // The name as typed in UTF-8 is characters, not Latin-1 bytes: its record's name is Latin-1.
          {"a UTF-8 name in JSON is its characters",
           {"--format=json", munich},
           "{\"connection\":\"M\\u00FCnchen Net\",\"months\":[{\"year\":\"2002\",\"month\":\"Nov\",\"rx\":5,"
           "\"tx\":0,\"total\":5,\"mbyte\":0,\"seconds\":0,\"minutes\":0,\"errors\":0,\"period\":\"2002-11\"}],"
           "\"years\":[{\"year\":\"2002\",\"rx\":5,\"tx\":0,\"total\":5,\"mbyte\":0,\"seconds\":0,\"minutes\":0,"
           "\"errors\":0,\"period\":\"2002\"}],\"lines_read\":2,\"lines_processed\":1}\n",
           "",
           0,
           latin1,
           utf8},
          {"a UTF-8 name beyond Latin-1 in JSON, beyond the basic plane as surrogates",
           {"--format=json", "\xe2\x82\xac \xf0\x9f\x93\x9e"},
           "{\"connection\":\"\\u20AC \\uD83D\\uDCDE\",\"months\":[],\"years\":[],\"lines_read\":2,"
           "\"lines_processed\":0}\n",
           notice("\xe2\x82\xac \xf0\x9f\x93\x9e"),
           0,
           latin1,
           utf8},
          {"a Latin-1 name in JSON outside a UTF-8 locale is Latin-1",
           {"--format=json", "M\xfcnchen Net"},
           "{\"connection\":\"M\\u00FCnchen Net\",\"months\":[{\"year\":\"2002\",\"month\":\"Nov\",\"rx\":5,"
           "\"tx\":0,\"total\":5,\"mbyte\":0,\"seconds\":0,\"minutes\":0,\"errors\":0,\"period\":\"2002-11\"}],"
           "\"years\":[{\"year\":\"2002\",\"rx\":5,\"tx\":0,\"total\":5,\"mbyte\":0,\"seconds\":0,\"minutes\":0,"
           "\"errors\":0,\"period\":\"2002\"}],\"lines_read\":2,\"lines_processed\":1}\n",
           "",
           0,
           latin1},
          {"no name in many pieces at four jobs",
           {"-j", "4", "--format=csv", "nobody"},
           csvHead,
           notice("nobody"),
           0,
           piecesLog,
           {},
           true},
          {"a name in many pieces at four jobs",
           {"-j", "4", "--format=csv", "t-online"},
           csvHead + "month,2002,Nov,380,0,380,0,0,0,0,2002-11\nyear,2002,,380,0,380,0,0,0,0,2002\n",
           "",
           0,
           piecesLog,
           {},
           true}};
}
INSTANTIATE_TEST_SUITE_P(ConnectionNames, CommandLine, ::testing::ValuesIn(ConnectionNames()), ProgramCaseName);

// Per connection: the label column takes the longest name up to 40 columns; a longer name
// shifts only its own row. In a UTF-8 locale a Latin-1 byte is written as its character.
std::vector<Case> PerConnectionLabels() {
  const std::string stamp = "Sat, Nov 30 21:00:00 2002 ";
  // 45 characters with its quotes, which stay in the label, so this one string serves for the
  // record and for the expected row.
  const std::string long45 = std::string(1, '"').append(43, 'N').append(1, '"');
  // One name beyond 40 columns, one with a letter beyond ASCII and one record without a name.
  // Their 5 + 9 + 2 make the 16 of the Total row.
  const std::map<std::string, std::string> files = {
      {"isdn.cfg", kCfg},
      {"isdn.log", stamp + "CN=" + long45 + " DISC=0 RX=5\r\n" + stamp + "CN=\"M\xfcnchen\" DISC=0 RX=9\r\n" + stamp +
                       "DISC=0 RX=2\r\n"}};
  // The first column of both rules is 40 wide, the most it takes, not the 45 of the longest name.
  const std::string rule40 =
      std::string(40, '=') + " =============== ============== =============== ======= ======= ======";
  const std::string single40 =
      std::string(40, '-') + " --------------- -------------- --------------- ------- ------- ------";
  // The same table in either locale but for one label. Its 9 characters and 31 blanks make 40, and
  // this holds for the UTF-8 form as well, which is a byte longer: the padding counts characters
  // and not bytes.
  auto table = [&](std::string_view munich) {
    // The long name is followed by the usual field of 16, so its figures stand 5 columns to the
    // right of the others.
    return kAll +
           testing::CrLf({"Connection                                      Rx             Tx            Total       "
                          "MByte   Time   Errors",
                          rule40, long45 + "               5              0               5       0    0:00      0",
                          std::string(munich) + std::string(31, ' ') +
                              "               9              0               9       0    0:00      0",
                          "(none)                                                 2              0               2     "
                          "  0    0:00      0",
                          single40,
                          "Total                                                 16              0              16     "
                          "  0    0:00      0",
                          rule40}) +
           Statistics("3", "3");
  };
  // With its quotes the name has 5 characters, fewer than the 10 of the heading Connection, which
  // sets the width. The record is written twice, hence RX 1 + 1 = 2.
  const std::string shortNames = "Sat, Nov 30 21:00:00 2002 CN=\"Net\" DISC=0 RX=1\r\n";
  return {{"the label column stops at 40 columns", {"--per-connection"}, table("\"M\xfcnchen\""), "", 0, files},
          {"a Latin-1 name as UTF-8 in a UTF-8 locale",
           {"--per-connection"},
           table("\"M\xc3\xbcnchen\""),
           "",
           0,
           files,
           {{"LOCPATH", "@locales"}, {"LC_CTYPE", "de_DE.UTF-8"}}},
          {"short names keep the width of the heading",
           {"--per-connection"},
           kAll +
               testing::CrLf({"Connection        Rx             Tx            Total       MByte   Time   Errors",
                              "========== =============== ============== =============== ======= ======= ======",
                              "\"Net\"                    2              0               2       0    0:00      0",
                              "---------- --------------- -------------- --------------- ------- ------- ------",
                              "Total                    2              0               2       0    0:00      0",
                              "========== =============== ============== =============== ======= ======= ======"}) +
               Statistics("2", "2"),
           "",
           0,
           {{"isdn.cfg", kCfg}, {"isdn.log", shortNames + shortNames}}}};
}
INSTANTIATE_TEST_SUITE_P(PerConnectionLabels, CommandLine, ::testing::ValuesIn(PerConnectionLabels()), ProgramCaseName);

// Per connection, a row that overflows follows the classic rule: the rows before stand, a
// row whose Total overflows prints nothing of itself (the Total row not even its rule), a
// row whose time overflows stands up to its MByte column.
std::vector<Case> PerConnectionOverflow() {
  const std::string stamp = "Sat, Nov 30 21:00:00 2002 ";
  // A and B get one record each with the fields given. The sums taken while reading must stay
  // within 64 bits in these rows, or the run would fail at a record and print no table. The last
  // line has no DISC field and is no record.
  auto log = [&](std::string_view a, std::string_view b) {
    return std::map<std::string, std::string>{
        {"isdn.cfg", kCfg},
        {"isdn.log", stamp + "CN=\"A\" DISC=0 " + std::string(a) + "\r\n" + stamp + "CN=\"B\" DISC=0 " +
                         std::string(b) + "\r\n" + stamp + "last line\r\n"}};
  };
  // Already out when a row fails, unlike a failure while the log is read, which leaves no table
  // heading.
  const std::string head =
      kAll + testing::CrLf({"Connection        Rx             Tx            Total       MByte   Time   Errors",
                            "========== =============== ============== =============== ======= ======= ======"});
  // No File and Line# here: these failures come while the report is written, when no record is at
  // hand. The address of the exception is not fixed text, so the expected output has the word
  // ADDRESS in its place. There is no line end after the last sentence.
  const std::string failure =
      "Exception EInvalidOp in module zevranto at ADDRESS.\r\nInvalid floating point operation.";
  const std::string line = "zevranto: Invalid floating point operation\n";
  // First, A's -5 keeps the sum of both in range, so B's own Total of 2^63 is what fails. Second,
  // A's Total is 2^63 - 1 and passes, and B's 1 carries the Total row over. Time needs 59 s of
  // room, since a begun minute is counted by adding them: 9223372036854775807 has none, while
  // 9223372036854775000 gives 2562047788015215:17. With B's 800 s the sum still fits but the added
  // 59 do not.
  return {
      {"a connection's Total",
       {"--per-connection"},
       head + testing::CrLf({"\"A\"                     -5              0              -5       0    0:00      0"}) +
           failure,
       line,
       1,
       log("RX=-5", "RX=9223372036854775807 TX=1")},
      {"the Total row's Total",
       {"--per-connection"},
       head +
           testing::CrLf({"\"A\"       4.61168601842739E184.61168601842739E189.22337203685478E18 8,796,093,022,208    "
                          "0:00      0",
                          "\"B\"                      1              0               1       0    0:00      0"}) +
           failure,
       line,
       1,
       log("RX=4611686018427387904 TX=4611686018427387903", "RX=1")},
      {"a connection's time",
       {"--per-connection"},
       head + testing::CrLf({"\"A\"                      4              0               4       0    0:00      0"}) +
           "\"B\"                      0              0               0       0 " + failure,
       line,
       1,
       log("RX=4", "TT=9223372036854775807")},
      {"the Total row's time",
       {"--per-connection"},
       head +
           testing::CrLf(
               {"\"A\"                      0              0               0       0 2562047788015215:17      0",
                "\"B\"                      0              0               0       0    0:14      0",
                "---------- --------------- -------------- --------------- ------- ------- ------"}) +
           "Total                    0              0               0       0 " + failure,
       line,
       1,
       log("TT=9223372036854775000", "TT=800")}};
}
INSTANTIATE_TEST_SUITE_P(PerConnectionOverflow, CommandLine, ::testing::ValuesIn(PerConnectionOverflow()),
                         ProgramCaseName);

// Per connection in pieces of a line or two, the merge looks each piece's names up in what
// came before: a name seen again pieces later in another case keeps its first spelling and
// place, among enough names that the table grows; a sum that leaves the range only with an
// earlier piece's calls, of a name or of all, names its record as one pass does.
std::vector<Case> PerConnectionAcrossPieces() {
  const std::string stamp = "Sat, Nov 30 21:00:00 2002";
  // A nameless record comes first and another in the middle: the nameless hold a place in the
  // order like a name, so their line is the first of the result.
  std::string log = stamp + " DISC=0 RX=1000\r\n";
  std::string rows;
  for (int i = 1; i <= 12; ++i) log += Disc(stamp, "net" + std::to_string(i), "RX=" + std::to_string(i));
  log += stamp + " DISC=0 RX=2000\r\n";
  // The same names in capitals and from the last to the first. If a merge took the later spelling
  // or order, the rows would come as NET12 first.
  for (int i = 12; i >= 1; --i) log += Disc(stamp, "NET" + std::to_string(i), "RX=" + std::to_string(100 * i));
  rows += "connection,,3000,0,3000,0,0,0,0\n";
  // A name had i and later 100 * i. Together they make 101 * 78 = 7878, and with the nameless 3000
  // the total is 10878.
  for (int i = 1; i <= 12; ++i) {
    std::string sum = std::to_string(101 * i);
    rows += "connection,net" + std::to_string(i) + "," + sum + ",0," + sum + ",0,0,0,0\n";
  }
  // 2^62 twice is one more than the largest value.
  auto overflow = [&](std::string_view second) {
    std::string edge = Disc(stamp, "A", "RX=4611686018427387904");
    for (int i = 1; i <= 6; ++i) edge += Disc(stamp, std::string("n") + std::to_string(i), "RX=1");
    return std::map<std::string, std::string>{
        {"isdn.cfg", kCfg}, {"isdn.log", edge + Disc(stamp, second, "RX=4611686018427387904") + Disc(stamp, "B", "")}};
  };
  // Names the file and the line because the sum fails while the log is read. The table's heading
  // is not printed, as the table is written only after the last record.
  const std::string failure = kAll +
                              "Exception EInvalidOp in module zevranto at ADDRESS.\r\nFile: isdn.log Line#: 8\r\n"
                              "Invalid floating point operation.";
  const std::string line = "zevranto: isdn.log:8: Invalid floating point operation\n";
  return {{"names seen again pieces later",
           {"--format=csv", "--per-connection"},
           "kind,connection,rx,tx,total,mbyte,seconds,minutes,errors\n" + rows + "total,,10878,0,10878,0,0,0,0\n",
           "",
           0,
           {{"isdn.cfg", kCfg}, {"isdn.log", log}}},
          {"a connection's sum with a piece before", {"--per-connection"}, failure, line, 1, overflow("a")},
          {"the sum of all with a piece before", {"--per-connection"}, failure, line, 1, overflow("C")}};
}
INSTANTIATE_TEST_SUITE_P(PerConnectionAcrossPieces, CommandLine, ::testing::ValuesIn(PerConnectionAcrossPieces()),
                         ProgramCaseName);

// Rows of the machine formats after one far longer than the room made for those before it,
// its name all runs of bytes to escape and plain ones, and numbers at the ends of 64 bits.
std::vector<Case> MachineRowsOfAnyLength() {
  const std::string stamp = "Sun, Mar 02 10:00:00 2003";
  std::string name, json, csv;
  // A turn adds 8 bytes to the name, 14 to its json form and 9 to its csv form: 12000, 21000 and
  // 13500 in all. The letter beyond ASCII and the backslash are escaped in json; csv converts the
  // letter, keeps the backslash and is quoted as a whole for the commas.
  for (int i = 0; i < 1500; ++i) {
    name += "Caf\xe9,\\x ";
    json += "Caf\\u00E9,\\\\x ";
    csv += "Caf\xc3\xa9,\\x ";
  }
  // The short row a comes first, then the long name, then b, whose row must be right after the
  // long one. In b the two ends nearly cancel: -9223372036854775807 + 9223372036854775805 = -2.
  // The 2 that a sent bring the sum of TX to exactly 9223372036854775807.
  const std::map<std::string, std::string> files = {
      {"isdn.cfg", kCfg},
      {"isdn.log",
       Disc(stamp, "a", "RX=1 TX=2 TT=3 ERR=4") + Disc(stamp, name, "RX=5") +
           Disc(stamp, "b", "RX=-9223372036854775807 TX=9223372036854775805 TT=9223372036854775700 ERR=-3")}};
  // The seconds leave room for the 59 added to count a begun minute: 9223372036854775759 / 60 =
  // 153722867280912929. This string and the json one hold the same figures and must change
  // together.
  const std::string big = "-9223372036854775807,9223372036854775805,-2,0,9223372036854775700,153722867280912929,-3";
  const std::string bigJson =
      "\"rx\":-9223372036854775807,\"tx\":9223372036854775805,\"total\":-2,\"mbyte\":0,\"seconds\":"
      "9223372036854775700,\"minutes\":153722867280912929,\"errors\":-3";
  // In the totals 9223372036854775703 s give the same 153722867280912929 minutes as b alone, since
  // the 3 s more do not fill one. The month in the last row is not split by name, so its figures
  // are those of the total row.
  return {
      {"csv per connection",
       {"--format=csv", "--per-connection"},
       "kind,connection,rx,tx,total,mbyte,seconds,minutes,errors\nconnection,a,1,2,3,0,3,1,4\nconnection,\"" + csv +
           "\",5,0,5,0,0,0,0\nconnection,b," + big +
           "\ntotal,,-9223372036854775801,9223372036854775807,6,0,9223372036854775703,153722867280912929,1\n",
       "",
       0,
       files},
      {"json per connection",
       {"--format=json", "--per-connection"},
       "{\"connection\":null,\"connections\":[{\"name\":\"a\",\"rx\":1,\"tx\":2,\"total\":3,\"mbyte\":0,"
       "\"seconds\":3,\"minutes\":1,\"errors\":4},{\"name\":\"" +
           json +
           "\",\"rx\":5,\"tx\":0,\"total\":5,\"mbyte\":0,\"seconds\":0,\"minutes\":0,\"errors\":0},{\"name\":\"b\"," +
           bigJson +
           "}],\"total\":{\"rx\":-9223372036854775801,\"tx\":9223372036854775807,\"total\":6,\"mbyte\":0,"
           "\"seconds\":9223372036854775703,\"minutes\":153722867280912929,\"errors\":1},\"lines_read\":3,"
           "\"lines_processed\":3}\n",
       "",
       0,
       files},
      {"csv months",
       {"--format=csv"},
       "kind,year,month,rx,tx,total,mbyte,seconds,minutes,errors,period\nmonth,2003,Mar,-9223372036854775801,"
       "9223372036854775807,6,0,9223372036854775703,153722867280912929,1,2003-03\nyear,2003,,-9223372036854775801,"
       "9223372036854775807,6,0,9223372036854775703,153722867280912929,1,2003\n",
       "",
       0,
       files}};
}
INSTANTIATE_TEST_SUITE_P(MachineRowsOfAnyLength, CommandLine, ::testing::ValuesIn(MachineRowsOfAnyLength()),
                         ProgramCaseName);

// A failure: the table keeps its report on standard output and adds a line on standard error
// (standard output is a pipe here); a machine format prints nothing on standard output.
std::vector<Case> Failures() {
  const std::map<std::string, std::string> badRecord = {
      {"isdn.cfg", kCfg}, {"isdn.log", kLog + Disc("Sun, Mar 02 10:00:00 2003", "net", "RX=12a")}};
  const std::string badRecordLine = "zevranto: isdn.log:8: '12a' is not a valid floating point value\n";
  auto withField = [](std::string field) {
    return std::map<std::string, std::string>{
        {"isdn.cfg", kCfg}, {"isdn.log", kLog + Disc("Sun, Mar 02 10:00:00 2003", "net", "RX=" + field)}};
  };
  auto fieldLine = [](std::string_view quoted) {
    return "zevranto: isdn.log:8: '" + std::string(quoted) + "' is not a valid floating point value\n";
  };
  // Exactly the longest text that is shown whole; one byte more is cut off and marked by three
  // dots.
  const std::string sixty(60, 'x');
  const std::map<std::string, std::string> utf8 = {{"LOCPATH", "@locales"}, {"LC_ALL", "de_DE.UTF-8"}};
  // The cut counts the field's own bytes and not the longer quoted form. A character that begins
  // at byte 60 and ends at 61 is dropped whole, leaving 59. C2 85 is valid UTF-8 but a control
  // character, so it is quoted like the stray FC. Where a file must fail to open, a directory has
  // its name, made by laying a file inside: root cannot read that as a file either, while a
  // missing permission would not stop root. For the table the classic message stays on standard
  // output beside the line on standard error.
  return {{"escape sequences in a field",
           {"--format=csv"},
           "",
           fieldLine("1\\e]0;x\\x07\\e[2J\\\\"),
           1,
           withField("1\x1b]0;x\a\x1b[2J\\")},
          {"a field of 61 bytes is cut after 60",
           {"--format=csv"},
           "",
           fieldLine(sixty + "..."),
           1,
           withField(sixty + "y")},
          {"a field of 60 bytes is whole", {"--format=csv"}, "", fieldLine(sixty), 1, withField(sixty)},
          {"a field of a million bytes is cut",
           {"--format=csv"},
           "",
           fieldLine(sixty + "..."),
           1,
           withField(std::string(1 << 20, 'x'))},
          {"Latin-1 bytes in the C locale", {"--format=csv"}, "", fieldLine("M\\xfcnchen"), 1, withField("M\xfcnchen")},
          {"UTF-8 kept in a UTF-8 locale, invalid bytes quoted",
           {"--format=csv"},
           "",
           fieldLine("M\xc3\xbcnchen\\xfc\\xc2\\x85"),
           1,
           withField("M\xc3\xbcnchen\xfc\xc2\x85"),
           utf8},
          {"a character across the 60th byte is left out whole",
           {"--format=csv"},
           "",
           fieldLine(std::string(59, 'x') + "..."),
           1,
           withField(std::string(59, 'x') + "\xc3\xbc"),
           utf8},
          {"an escape in the log's name",
           {"--format=csv"},
           "",
           "zevranto: isdn\\e[2J.log.2: File access denied\n",
           1,
           {{"isdn.cfg", "LogFile: isdn\x1b[2J.log\r\n"}, {"isdn\x1b[2J.log.2/a directory", ""}}},
          {"an isdn.cfg that is a directory",
           {},
           kAll + "Error: isdn.cfg not found\r\nComment: Zevranto must be run in Tarvik program directory\r\n",
           "zevranto: isdn.cfg: File access denied\n",
           1,
           {{"isdn.cfg/a directory", ""}}},
          {"a bad record in the table", {}, "@table", badRecordLine, 1, badRecord},
          {"a bad record in csv", {"--format=csv"}, "", badRecordLine, 1, badRecord},
          {"a bad record in json", {"--format=json"}, "", badRecordLine, 1, badRecord},
          {"a bad record in svg", {"--format=svg"}, "", badRecordLine, 1, badRecord},
          {"a bad record per connection", {"--format=csv", "--per-connection"}, "", badRecordLine, 1, badRecord},
          {"a bad record by day", {"--format=json", "--daily"}, "", badRecordLine, 1, badRecord},
          {"no isdn.cfg in csv",
           {"--format=csv"},
           "",
           "zevranto: isdn.cfg not found (run it in the dialer's program directory, or give -C DIR)\n",
           1,
           {}},
          {"no entry in json",
           {"--format=json"},
           "",
           "zevranto: isdn.cfg: no LogFile entry\n",
           1,
           {{"isdn.cfg", "Port: COM2\r\n"}}},
          {"no isdn.cfg in the table",
           {},
           kAll + "Error: isdn.cfg not found\r\nComment: Zevranto must be run in Tarvik program directory\r\n",
           "zevranto: isdn.cfg not found (run it in the dialer's program directory, or give -C DIR)\n",
           1,
           {}},
          {"a total beyond 64 bits",
           {"--format=json"},
           "",
           "zevranto: Invalid floating point operation\n",
           1,
           {{"isdn.cfg", kCfg}, {"isdn.log", Disc("Sun, Mar 02 10:00:00 2003", "net", "RX=9223372036854775807 TX=1")}}},
          {"a generation that cannot be opened",
           {"--format=csv"},
           "",
           "zevranto: isdn.log.2: File access denied\n",
           1,
           {{"isdn.cfg", kCfg}, {"isdn.log", kLog}, {"isdn.log.2/a directory", ""}}}};
}
INSTANTIATE_TEST_SUITE_P(Failures, CommandLine, ::testing::ValuesIn(Failures()), ProgramCaseName);

TEST(CommandLine, HelpAndVersionPrintNoBanner) {
  // The directory is empty, so help and version must not need an isdn.cfg.
  testing::TempDir dir;
  testing::ProgramResult help = testing::RunZevranto(dir.Path, {"-h"});
  // rfind from position 0 can match at the start only, so this tests that no banner comes before
  // the usage line.
  EXPECT_EQ(help.Output.rfind("Usage: zevranto [OPTION]... [CONNECTION-NAME]\n", 0), 0u) << help.Output;
  for (const char* option :
       {"--directory", "--format", "--from", "--to", "--per-connection", "-d, --daily", "--jobs", "--version"})
    EXPECT_NE(help.Output.find(option), std::string::npos) << option;
  EXPECT_EQ(help.ExitStatus, 0);
  // An 80-column terminal breaks no line of it.
  for (std::size_t begin = 0, end; (end = help.Output.find('\n', begin)) != std::string::npos; begin = end + 1)
    EXPECT_LE(end - begin, 79u) << help.Output.substr(begin, end - begin);
  testing::ProgramResult version = testing::RunZevranto(dir.Path, {"--version"});
  // GNU's layout: name and version, copyright, licence, no warranty.
  EXPECT_EQ(version.Output, "zevranto " ZEVRANTO_VERSION
                            "\n"
                            "Copyright (C) 2026 Zevranto developers\n"
                            "License Expat: the MIT License <https://spdx.org/licenses/MIT.html>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(version.ExitStatus, 0);
  EXPECT_EQ(help.Errors + version.Errors, "");
}

// On a terminal the user sees the report itself: nothing goes to standard error.
TEST(CommandLine, ATerminalGetsTheReportAndNoLineOnStandardError) {
  testing::TempDir dir;
  testing::WriteFile(dir.File("isdn.cfg"), kCfg);
  testing::WriteFile(dir.File("isdn.log"), kLog + Disc("Sun, Mar 02 10:00:00 2003", "net", "RX=12a"));
  // The same failure as in the table of failures, where standard output is a pipe and a line on
  // standard error is expected. Here standard output is a terminal, so the message is seen once,
  // in the report.
  testing::ProgramResult result = testing::RunZevrantoOnTerminal(dir.Path, {});
  EXPECT_NE(result.Output.find("'12a' is not a valid floating point value."), std::string::npos) << result.Output;
  EXPECT_EQ(result.Errors, "");
  EXPECT_EQ(result.ExitStatus, 1);
}

// Both notices are for the user at a terminal too, where a failure's line is not.
TEST(CommandLine, ATerminalGetsTheNotices) {
  testing::TempDir dir;
  testing::WriteFile(dir.File("isdn.cfg"), kCfg);
  testing::WriteFile(dir.File("isdn.log"), kLog);
  // Two letters of the name are swapped, so no record matches although the log has the right name
  // twice.
  testing::ProgramResult result = testing::RunZevrantoOnTerminal(dir.Path, {"uni hambrug"});
  // The report only says that nothing was processed; without the notice a mistyped name would look
  // like a connection that was not used.
  EXPECT_NE(result.Output.find("0 lines processed"), std::string::npos) << result.Output;
  EXPECT_EQ(result.Errors, "zevranto: no record of the connection 'uni hambrug'\n");
  EXPECT_EQ(result.ExitStatus, 0);
  // isdn.cfg now names another log in the same directory. The old isdn.log stays there but must
  // not be read, as the name comes from isdn.cfg alone.
  testing::WriteFile(dir.File("isdn.cfg"), "LogFile: missing.log\r\n");
  result = testing::RunZevrantoOnTerminal(dir.Path, {});
  EXPECT_NE(result.Output.find("0 lines processed"), std::string::npos) << result.Output;
  EXPECT_EQ(result.Errors, "zevranto: 'missing.log': no such file, nor any older generation\n");
  EXPECT_EQ(result.ExitStatus, 0);
}

}  // namespace
}  // namespace zevranto
