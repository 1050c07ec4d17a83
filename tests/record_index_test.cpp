#include "records/record_index.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"

namespace zevranto {
namespace {

// What a record of the run gives, found the plain way: its line, its index, its counters or
// the failure message they give.
struct Found {
  std::string line;
  std::size_t index;
  std::string counters;
  bool operator==(const Found&) const = default;
};

std::string Counters(std::string_view line, const CounterKeys* keys) {
  try {
    TrafficTotals t = keys ? ReadLineCounters(line, *keys, ".") : ReadLineCounters(line, ".");
    return std::to_string(t.Received) + "/" + std::to_string(t.Sent) + "/" + std::to_string(t.Seconds) + "/" +
           std::to_string(t.Errors);
  } catch (const Failure& failure) {
    return failure.Message;
  }
}

std::vector<Found> PlainRecords(std::string_view run, std::size_t& lines) {
  std::vector<Found> found;
  lines = 0;
  for (std::size_t start = 0; start < run.size(); ++lines) {
    std::size_t end = run.find('\n', start);
    std::string_view line = run.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find(kDisconnectKey) != std::string_view::npos)
      found.push_back({std::string(line), lines, Counters(line, nullptr)});
    start = end + 1;
  }
  return found;
}

// Random runs of whole lines, full of near misses: "C=" without "DIS", keys split by line
// ends, CR LF and LF alone, records at the start and end of words and runs; the line count
// holds for runs that are not plain as well.
TEST(RecordIndex, FindsWhatALineByLineSearchFinds) {
  std::mt19937 random(2003);
  const std::vector<std::string> pieces = {"DISC=", "DIS", "C=", "SVC=", "RX=",  "TX=", "TT=",   "ERR=",   "1",
                                           "23",    " ",   "x",  "=",    "\r\n", "\n",  "RX=-5", "TX=1.5", "TT=a"};
  RecordIndex index;  // one index for every run, as in the pass
  for (int round = 0; round < 3000; ++round) {
    std::string run;
    std::size_t count = random() % 120;
    for (std::size_t i = 0; i < count; ++i) run += pieces[random() % pieces.size()];
    // Now and then a Ctrl-Z or a CR before a byte other than LF: then nothing is indexed.
    bool irregular = round % 4 == 0 && !run.empty();
    if (irregular) run.insert(random() % run.size(), random() % 2 ? "\x1A" : "\rx");
    if (run.empty() || run.back() != '\n') run += '\n';
    std::size_t lines = 0;
    std::vector<Found> expected = PlainRecords(run, lines);
    if (irregular) expected.clear();
    EXPECT_EQ(index.Build(run), !irregular) << "round " << round << ": " << run;
    std::vector<Found> got;
    for (IndexedRecord record; index.Next(record);)
      got.push_back({std::string(record.Line), index.LineIndexOf(record), Counters(record.Line, &record.Keys)});
    EXPECT_EQ(got, expected) << "round " << round << ": " << run;
    EXPECT_EQ(index.LineCount(), lines) << "round " << round;
  }
}

// Records shaped like a real log's, with what can spoil the usual one: a key or a key letter
// before the marker, a connection name that puts the marker beyond 64 bytes, keys missing,
// twice or out of order, and short lines whose next line's keys lie within 64 bytes of the
// marker, long values. Every record's keys are those that FindCounterKeys finds in its line alone.
TEST(RecordIndex, FindsTheKeysThatFindCounterKeysFindsInTheLine) {
  std::mt19937 random(2004);
  const std::vector<std::string> names = {"net", "RX=", "T=X=", "a rather long connection name of many words"};
  const std::vector<std::string> keys = {"RX=", "TX=", "TT=", "ERR="};
  RecordIndex index;
  for (int round = 0; round < 2000; ++round) {
    std::string run;
    for (int line = 0; line < 8; ++line) {
      if (random() % 2) run += "Sun, Jun 29 23:59:59 2003 CN=\"" + names[random() % names.size()] + "\" ";
      run += "DISC=0x3490 ";
      std::vector<std::string> order = keys;
      if (random() % 4 == 0) std::shuffle(order.begin(), order.end(), random);
      if (random() % 8 == 0) order.erase(order.begin() + static_cast<long>(random() % order.size()));
      if (random() % 8 == 0) order.insert(order.begin(), keys[random() % keys.size()]);
      std::size_t keep = random() % 4 == 0 ? random() % (order.size() + 1) : order.size();
      for (std::size_t k = 0; k < keep; ++k)  // now and then values long enough to spread the keys over 64 bytes
        run += order[k] + std::to_string(random() % 100000) + (random() % 4 ? "" : ".25000000000000") + " ";
      run += random() % 2 ? "CH=1\n" : "\r\n";
    }
    ASSERT_TRUE(index.Build(run));
    for (IndexedRecord record; index.Next(record);) {
      CounterKeys expected = FindCounterKeys(record.Line);
      EXPECT_EQ(record.Keys.ValueStart, expected.ValueStart) << record.Line;
      EXPECT_EQ(record.Keys.Missing, expected.Missing) << record.Line;
    }
  }
}

}  // namespace
}  // namespace zevranto
