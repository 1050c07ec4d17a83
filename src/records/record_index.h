// The disconnect records of a run of whole lines, found from one index of the run instead
// of a search in every line: line ends, the "=" signs that may end a counter key, and the
// "SC=" that may end a "DISC=". A line without a record costs no call at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "records/record_fields.h"

namespace zevranto {

struct IndexedRecord {
  std::string_view Line;  // without its line end (LF, or CR LF)
  CounterKeys Keys;  // where its counters begin in Line
};

class RecordIndex {
 public:
  // lines: whole lines, the last one ended by an LF; the view must outlive the walk. The
  // bitmaps' room is kept from run to run. False when the run holds a Ctrl-Z or a CR that is
  // not right before an LF: its lines must then be read one by one (only LineCount holds).
  bool Build(std::string_view lines);
  // The next line that holds "DISC=", in line order.
  bool Next(IndexedRecord& record);
  std::size_t LineCount() const { return lineCount_; }
  // The lines of the run before the record's, counted only when asked (for a failure).
  std::size_t LineIndexOf(const IndexedRecord& record) const {
    return LinesBefore(static_cast<std::size_t>(record.Line.data() - lines_.data()));
  }

 private:
  void Fill(IndexedRecord& record, std::size_t start, std::size_t end, std::size_t marker) const;
  bool FillUsualKeys(IndexedRecord& record, std::size_t start, std::size_t marker) const;
  [[gnu::noinline]] void FillOtherKeys(IndexedRecord& record, std::size_t start) const;
  std::uint64_t KeyEndsFrom(std::size_t at, std::size_t to) const;
  std::size_t LineStartBefore(std::size_t at) const;
  std::size_t LineEndAfter(std::size_t at) const;
  std::size_t LinesBefore(std::size_t position) const;

  std::string_view lines_;
  std::vector<std::uint64_t> lineEnds_, keyEnds_, markerEnds_;  // keyEnds_ with a zero word after the run's
  std::vector<std::uint32_t> markerWords_;  // the words of markerEnds_ that hold a marker, in order
  std::size_t lineCount_ = 0, markerWordCount_ = 0;
  // The walk: the entry of markerWords_ it stands in, that word's markers not yet taken,
  // and where the first line not yet walked begins.
  std::size_t word_ = 0;
  std::uint64_t pending_ = 0;
  std::size_t next_ = 0;
};

}  // namespace zevranto
