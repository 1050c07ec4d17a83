/*
 * Opens isdn.cfg, walks its lines until one carries a LogFile entry, and hands back the trimmed
 * text after that line's first colon. Reads and error lines are followed by a status check, so an
 * I/O failure leaves by exception and only a missing file or entry by false.
 */
#include "run/config_lookup.h"

#include "run/io_status.h"
#include "run/strings.h"

namespace zevranto {

static void WriteErrorLine(TextInput& input, Console& console, std::string_view line) {
  WriteLine(console, line);
  CheckIoStatus(input, console);
}

bool FindLogFileName(TextInput& input, Console& console, std::string& logFileName) {
  if (OpenTextInput(input, "isdn.cfg") != 0) {
    WriteErrorLine(input, console, "Error: isdn.cfg not found");
    WriteErrorLine(input, console, "Comment: Zevranto must be run in Tarvik program directory");
    return false;
  }
  logFileName.clear();
  for (;;) {
    bool atEnd = AtEndOfText(input);
    CheckIoStatus(input, console);
    if (atEnd) break;
    std::string_view line = ReadTextLine(input);
    CheckIoStatus(input, console);
    std::size_t key = PositionOf("LogFile", line);
    std::size_t colon = PositionOf(":", line);
    if (key > 0 && colon > key) {
      logFileName.assign(
          CopyChars(line, static_cast<std::int64_t>(colon) + 1, static_cast<std::int64_t>(line.size() - colon)));
      std::size_t last = logFileName.find_last_not_of(' ');
      // Both deletions take 1-based positions: " isdn.log " has its last non-blank at index 8, so
      // the cut starts at 10. A value of blanks is emptied here, and the npos below turns into -1,
      // which deletes nothing.
      DeleteChars(logFileName, last == std::string::npos ? 1 : static_cast<std::int64_t>(last) + 2,
                  static_cast<std::int64_t>(logFileName.size()));
      DeleteChars(logFileName, 1, static_cast<std::int64_t>(logFileName.find_first_not_of(' ')));
      break;
    }
  }
  CloseTextInput(input);
  CheckIoStatus(input, console);
  if (logFileName.empty()) {
    WriteErrorLine(input, console, "Error: Could not find LogFile entry in isdn.cfg");
    return false;
  }
  return true;
}

}  // namespace zevranto
