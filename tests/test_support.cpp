/*
 * Runs the program under test as a child process, collects what it prints and how it ends, and
 * supplies tests with temporary directories, in-memory output and expected text. A run goes
 * through SpawnZevranto, which puts the command line together, to Spawn, which starts it;
 * RunZevranto and RunZevrantoOnTerminal then read the output to its end and reap the child with
 * WaitForExit. A test that calls SpawnZevranto itself gets the process id, can follow the process
 * through /proc with the WaitUntil functions, and has to reap it.
 */
#include "test_support.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace zevranto::testing {

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place and returns a pointer into pattern, so pattern has to be
  // writable and Path takes its copy before pattern goes out of scope.
  std::string pattern = (std::filesystem::temp_directory_path() / "zevranto-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  Path = made;
}

TempDir::~TempDir() {
  // The loop body gives an entry its permissions back before the iterator moves on and descends
  // into it; an ordinary user could not list a directory of mode 000.
  std::error_code ignored;
  // Restore permissions a test took away, so that everything can be removed.
  for (auto& entry : std::filesystem::recursive_directory_iterator(Path, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  std::filesystem::remove_all(Path, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

void WriteFiles(const TempDir& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) WriteFile(dir.File(name), bytes);
}

// "CR LF ends" becomes "CR_LF_ends". Rows that differ just in punctuation collapse to one name: "a
// b" and "a-b" both give "a_b". The cast is needed because isalnum is undefined for negative char
// values.
std::string TestName(std::string_view rowName) {
  std::string name;
  for (char c : rowName) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

CapturedOutput::CapturedOutput(bool lineBuffered) : Fd(::memfd_create("output", MFD_CLOEXEC)), Out(Fd, lineBuffered) {}

CapturedOutput::~CapturedOutput() { ::close(Fd); }

std::string CapturedOutput::Text() {
  Out.Flush();
  return Written();
}

// pread with an offset of its own leaves the file position used for writing where it is, so this
// can be called between writes and starts from the first byte each time.
std::string CapturedOutput::Written() {
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    ssize_t n = ::pread(Fd, buffer, sizeof buffer, offset);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  return text;
}

static int Spawn(const std::string& dir, std::vector<std::string> argStrings,
                 const std::map<std::string, std::string>& env, int stdoutFd, int stderrFd = -1) {
  // The child carries out the actions in the order they are added. dup2 makes copies without
  // close-on-exec, so callers can open their descriptors with that flag and the child still keeps
  // 1 and 2. The directory changes before the exec, so a relative argv[0] is looked up from dir.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  std::vector<std::string> envStrings{"PATH=/usr/bin:/bin"};
  for (const char* sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* options = std::getenv(sanitizer))
      envStrings.push_back(std::string(sanitizer).append("=").append(options));
  for (const auto& [name, value] : env) envStrings.push_back(std::string(name).append("=").append(value));
  // Pointers are taken once both string vectors are complete: a later push_back could move the
  // strings and leave these dangling. Both arrays end with a null pointer, as exec requires.
  std::vector<char*> argv, envp;
  for (auto& a : argStrings) argv.push_back(a.data());
  for (auto& e : envStrings) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("posix_spawn failed");
  return pid;
}

// Splits at runs of spaces, without any quoting; null gives no words. Spawn does not search PATH,
// so a first word without a slash is placed in /usr/bin: "valgrind -q" gives "/usr/bin/valgrind"
// and "-q".
static std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text ? text : "";; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  if (!words.empty() && words[0].find('/') == std::string::npos) words[0] = "/usr/bin/" + words[0];
  return words;
}

// The emulator of a cross build, then ZEVRANTO_WRAPPER (such as "valgrind
// --error-exitcode=99 -q"): every run of the program goes through them.
static std::vector<std::string> Wrapper() {
  std::vector<std::string> words = Words(ZEVRANTO_EMULATOR);
  for (std::string& word : Words(std::getenv("ZEVRANTO_WRAPPER"))) words.push_back(std::move(word));
  return words;
}

bool UnderEmulation() { return ZEVRANTO_EMULATOR[0] != '\0'; }

std::string WhyTimesSayNothing() {
#ifdef ZEVRANTO_SANITIZED
  return "a sanitizer's build";
#endif
  if (UnderEmulation()) return "the emulator";
  if (std::getenv("ZEVRANTO_WRAPPER")) return "the wrapper";
  return {};
}

int SpawnZevranto(const std::string& dir, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, int stdoutFd, SpawnOptions options) {
  std::vector<std::string> argv;
  // When root executes a program, its capabilities are rebuilt from the inheritable and bounding
  // sets, so both have to lose the two file overrides for the program to go without them.
  if (options.WithoutPermissionOverride && ::geteuid() == 0)
    argv = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search",
            "--inh-caps=-dac_override,-dac_read_search", "--"};
  // With Ulimit "-f 1" the shell runs: ulimit -f 1 && exec "$@". The last "sh" fills $0, so "$@"
  // starts with the word after it. exec keeps the process id, and a refused limit stops the run.
  // The limit also binds the words added below, Under and the wrapper.
  if (!options.Ulimit.empty())
    argv.insert(argv.end(), {"/bin/sh", "-c", "ulimit " + options.Ulimit + " && exec \"$@\"", "sh"});
  argv.insert(argv.end(), options.Under.begin(), options.Under.end());
  for (std::string& word : Wrapper()) argv.push_back(std::move(word));
  argv.push_back(options.Executable.empty() ? std::string(ZEVRANTO_EXE) : options.Executable);
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(dir, argv, env, stdoutFd, options.StderrFd);
}

long PeakResidentKiB(const std::string& dir, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) {
  constexpr const char* kTime = "/usr/bin/time";
  if (::access(kTime, X_OK) != 0) return -1;
  std::string report = dir + "/.peak";
  int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ProgramResult result;
  // The program is named directly, without Wrapper(), so neither an emulator nor valgrind adds its
  // own memory to the figure. The report is complete once time itself has exited, hence the wait
  // before reading it.
  std::vector<std::string> argv = {kTime, "-f", "%M", "-o", report, ZEVRANTO_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  WaitForExit(Spawn(dir, argv, env, devNull), result);
  ::close(devNull);
  std::ifstream file(report);
  long peak = -1;
  file >> peak;
  return peak;
}

namespace {

// The numbers of the calls that wait for a descriptor on the host, which the emulator's
// process shows as well.
const std::set<long>& WaitingCalls() {
  static const std::set<long> calls = [] {
    std::string arch;
    std::ifstream("/proc/sys/kernel/arch") >> arch;
    if (arch.empty()) {
      // Second choice, because uname under qemu-user names the emulated machine, while the numbers
      // needed are the host's.
      struct utsname name {};
      ::uname(&name);
      arch = name.machine;
    }
    if (arch == "aarch64") return std::set<long>{63, 64, 72, 73};  // read, write, pselect6, ppoll
    return std::set<long>{0, 1, 7, 23, 270, 271};  // read, write, poll, select, pselect6, ppoll
  }();
  return calls;
}

std::string ProcFile(int pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Blocked(int pid) {
  if (State(pid) != 'S') return false;
  // The file holds "running" instead of a number while the process runs, and then the extraction
  // fails. The state is read again afterwards because the process may have woken between the two
  // reads.
  std::istringstream call(ProcFile(pid, "syscall"));
  long number = -1;
  return call >> number && WaitingCalls().count(number) != 0 && State(pid) == 'S';
}

bool Pending(int pid, int signal) {
  std::istringstream status(ProcFile(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    // SigPnd is the thread's own set and ShdPnd the process's; both labels are seven characters
    // long. Signal n is bit n - 1 of the hexadecimal mask, so SIGTERM, 15, shows as 4000.
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    if (mask >> (signal - 1) & 1) return true;
  }
  return false;
}

template <typename Condition>
bool Within30Seconds(Condition condition) {
  for (int attempt = 0; attempt < 6000; ++attempt) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

char State(int pid) {
  std::string stat = ProcFile(pid, "stat");
  // The command name stands in parentheses and may hold spaces and ')' itself, so the last ')' is
  // the one that ends it: "12 (a) b) S 1" gives 'S'.
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool WaitUntilBlocked(int pid) {
  return Within30Seconds([pid] { return Blocked(pid); });
}

bool WaitUntilSignalTaken(int pid, int signal) {
  // Sleeping alone proves nothing, since the process may still be in its old call with the signal
  // undelivered; so Pending is asked first. '?' counts as ended because a reaped process has no
  // stat file.
  return Within30Seconds([pid, signal] {
    char state = State(pid);
    return state == 'Z' || state == '?' || (!Pending(pid, signal) && Blocked(pid));
  });
}

bool WithLocales(std::map<std::string, std::string>& env) {
  for (auto& [name, value] : env) {
    if (value != "@locales") continue;
    value = LocaleDir();
    if (value.empty()) return false;
  }
  return true;
}

void WaitForExit(int pid, ProgramResult& result) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // As shells report it: an end by SIGKILL, 9, gives 137.
  result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

ProgramResult RunZevranto(const std::string& dir, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, SpawnOptions options) {
  int pipeFds[2], errorFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0 || ::pipe2(errorFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  options.StderrFd = errorFds[1];
  // The child gets copies of the write ends. The test's own are closed right after, since a pipe
  // reports its end when no write end is left open, and ReadAll would otherwise wait forever.
  int pid = SpawnZevranto(dir, args, env, pipeFds[1], options);
  ::close(pipeFds[1]);
  ::close(errorFds[1]);
  ProgramResult result;
  // Reading comes before waiting: a program with more output than the pipe holds blocks until
  // someone reads, and would not exit.
  result.Output = ReadAll(pipeFds[0]);
  result.Errors = ReadAll(errorFds[0]);
  ::close(pipeFds[0]);
  ::close(errorFds[0]);
  WaitForExit(pid, result);
  return result;
}

ProgramResult RunZevrantoOnTerminal(const std::string& dir, const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  int errorFds[2];
  if (::pipe2(errorFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  SpawnOptions options;
  options.StderrFd = errorFds[1];
  int pid = SpawnZevranto(dir, args, {}, slave, options);
  ::close(slave);
  ::close(errorFds[1]);
  ProgramResult result;
  result.Output = ReadAll(master);  // ends with EIO once the program has closed the terminal
  result.Errors = ReadAll(errorFds[0]);
  ::close(master);
  ::close(errorFds[0]);
  WaitForExit(pid, result);
  return result;
}

// Replaces what lies between each begin and the following end by mark.
static std::string ReplaceBetween(std::string text, std::string_view begin, std::string_view end,
                                  std::string_view mark) {
  // Both delimiters stay, and the search resumes just past the start of the last begin. A begin
  // with no end after it leaves the rest as it is. For Masked, "5 lines processed, 12 ms elapsed"
  // turns into "5 lines processed, # ms elapsed".
  for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at + 1)) {
    std::size_t from = at + begin.size(), to = text.find(end, from);
    if (to == std::string::npos) break;
    text.replace(from, to - from, mark);
  }
  return text;
}

std::string Masked(std::string_view output) {
  std::string text = ReplaceBetween(std::string(output), " lines processed, ", " ms elapsed", "#");
  return ReplaceBetween(text, " in module zevranto at ", ".\r\n", "ADDRESS");
}

std::string Disc(std::string_view stamp, std::string_view name, std::string_view counters) {
  return std::string(stamp) + " CN=\"" + std::string(name) + "\" DISC=0 " + std::string(counters) + "\r\n";
}

std::string CrLf(const std::vector<std::string_view>& lines) {
  std::string text;
  for (auto line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

const std::string& LocaleDir() {
  static const std::string dir = [] {
    // Static, so that the directory outlives this initialiser and is removed at program exit; a
    // plain local would delete the locales before any test could use them.
    static TempDir locales;
    for (const char* name : {"de_DE", "fr_FR", "ps_AF"}) {
      std::string command = "localedef -i " + std::string(name) + " -f UTF-8 " +
                            locales.File(std::string(name) + ".UTF-8") + " >/dev/null 2>&1";
      // One failure gives up on all three locales, and the empty result is kept: later calls do
      // not try again.
      if (std::system(command.c_str()) != 0) return std::string();
    }
    return locales.Path;
  }();
  return dir;
}

}  // namespace zevranto::testing
