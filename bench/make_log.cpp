// Writes a deterministic Tarvik connection log for benchmarks, split into generations:
//   make_log DIR LINES [worst|decimal|names]
// About 40% of the lines are disconnect records; "worst" makes every disconnect record
// change the month, so that each one ends a report row; "decimal" writes every counter
// with a decimal fraction of 1 to 12 digits, so that none takes the plain-integer path;
// "names" gives every connection a CN= value of its own, so that --per-connection has a
// row per disconnect record.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

namespace {

constexpr const char* kNames[] = {"T-Online", "Uni Hamburg", "ArcorNet", "CompuServe", "Work VPN"};
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Stamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%s, %s %02d %02d:%02d:%02d %04d", kDays[tm.tm_wday], kMonths[tm.tm_mon], tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_log DIR LINES [worst|decimal|names]\n");
    return 2;
  }
  std::string dir = argv[1];
  long long total = std::atoll(argv[2]);
  bool worst = argc > 3 && std::string(argv[3]) == "worst";
  bool decimal = argc > 3 && std::string(argv[3]) == "decimal";
  bool names = argc > 3 && std::string(argv[3]) == "names";
  // A counter's text: the number, and with decimal a fraction of random digits.
  auto counter = [&](long long value) {
    std::string text = std::to_string(value);
    if (!decimal) return text;
    text += '.';
    for (unsigned digits = 1 + static_cast<unsigned>(random() % 12); digits > 0; --digits)
      text += static_cast<char>('0' + random() % 10);
    return text;
  };
  std::mt19937_64 random(20030629);

  std::FILE* cfg = std::fopen((dir + "/isdn.cfg").c_str(), "wb");
  if (!cfg) return 1;
  std::fputs("[Tarvik]\r\nPort: COM2\r\nMSN: 4711\r\nLogFile: isdn.log\r\nLogLevel: 2\r\n", cfg);
  std::fclose(cfg);

  constexpr int kGenerations = 10;
  long long perGeneration = (total + kGenerations - 1) / kGenerations;
  // Eight years of traffic, whatever the size.
  const std::time_t start = 852076800;  // 1997-01-01
  const double step = 8.0 * 365 * 86400 / (static_cast<double>(total) / 2.5);
  double now = static_cast<double>(start);
  long long written = 0;
  long long disconnects = 0;
  for (int generation = kGenerations - 1; generation >= 0; --generation) {
    std::string name = dir + "/isdn.log";
    if (generation > 0) name.append(".").append(std::to_string(generation));
    std::FILE* log = std::fopen(name.c_str(), "wb");
    if (!log) return 1;
    std::setvbuf(log, nullptr, _IOFBF, 1 << 20);
    for (long long lines = 0; lines < perGeneration && written < total; ++disconnects) {
      long long before = lines;
      std::string cn = kNames[random() % 5];
      if (names) cn.append(" ").append(std::to_string(disconnects));
      unsigned channel = 1 + random() % 2;
      long long seconds = 20 + static_cast<long long>(random() % 5400);
      long long rx = static_cast<long long>(2000 + random() % 7000) * seconds / 10;
      long long tx = rx / static_cast<long long>(5 + random() % 8);
      unsigned errors = random() % 10 < 8 ? 0 : static_cast<unsigned>(random() % 3);
      auto t = static_cast<std::time_t>(now);
      if (random() % 2) {
        std::fprintf(log, "%s CN=\"%s\" DIAL=0191%03u MSN=4711 CH=%u SVC=DATA PROT=X.75/T.70 BUF=2048 RETRY=%u\r\n",
                     Stamp(t).c_str(), cn.c_str(), static_cast<unsigned>(random() % 1000), channel,
                     static_cast<unsigned>(random() % 3));
        ++lines;
      }
      std::fprintf(log, "%s CN=\"%s\" CONN=64000 CH=%u PROT=X.75/T.70 CAUSE=0x0000 CHARGE=0 REMOTE=0191%03u\r\n",
                   Stamp(t + 4).c_str(), cn.c_str(), channel, static_cast<unsigned>(random() % 1000));
      ++lines;
      // The record is stamped before the next connection begins, so months stay in order.
      std::time_t end = t + 4 + seconds % static_cast<long long>(step / 2 + 1);
      if (worst) end = start + (disconnects % 2 ? 40 * 86400 : 0);  // January and February by turns
      std::fprintf(log, "%s CN=\"%s\" DISC=0x3490 RX=%s TX=%s TT=%s ERR=%s CH=%u CAUSE=0x3490 CHARGE=%lld\r\n",
                   Stamp(end).c_str(), cn.c_str(), counter(rx).c_str(), counter(tx).c_str(), counter(seconds).c_str(),
                   counter(errors).c_str(), channel, seconds / 90);
      ++lines;
      written += lines - before;
      now += step * (0.5 + static_cast<double>(random() % 1000) / 1000.0);
    }
    std::fclose(log);
  }
  return 0;
}
