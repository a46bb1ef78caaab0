// Runs the built demo program as a child process and checks its whole report,
// its silence on standard error and its exit status.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1; // as waitpid reports it
};

// Drains both pipes together, so neither child stream can fill up and stall.
void drain(int outFd, int errFd, RunResult &result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string *sinks[2] = {&result.out, &result.err};
  int openCount = 2;
  while (openCount > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      ADD_FAILURE() << "poll failed, errno " << errno;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char chunk[4096];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1; // poll ignores negative descriptors
        --openCount;
      }
    }
  }
}

// Runs the program `command[0]` with the whole command as its arguments, no
// input, and both output streams captured through pipes.
RunResult run(std::vector<std::string> command) {
  const std::string path = command.front();
  RunResult result;
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed, errno " << errno;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  std::vector<char *> argv;
  argv.reserve(command.size() + 1);
  for (std::string &argument : command)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int spawned =
      posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned == 0)
    drain(out[0], err[0], result);
  else
    ADD_FAILURE() << "cannot run " << path << ", error " << spawned;
  close(out[0]);
  close(err[0]);
  if (spawned == 0)
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
      // interrupted by a signal: wait again
    }
  return result;
}

// The text's lines without their line feeds; an unterminated rest counts as
// one more line.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t lf; (lf = text.find('\n', start)) != std::string::npos;
       start = lf + 1)
    result.push_back(text.substr(start, lf - start));
  if (start != text.size())
    result.push_back(text.substr(start));
  return result;
}

const char kIdentificationPlaceholder[] = "<identification>";

const std::vector<std::string> kExpectedReport = {
    "1",
    kIdentificationPlaceholder,
    "test pre-split: [11111:22222:33333:44444].",
    "test post-split: [11111:22222:33333:44444].",
    "test sections: [2].",
    "23",
    "0:11111",
    "1:22222:33333:44444",
    "substring: [ABCDEFGHIJKLMNOPQRSTUVWXYZ]",
    "container: (this is a container (with a nesting))",
    "rest: 012345",
    "find MX: 26",
    "unparsed: MX 250xyzabc",
};

// True for a user name and a host name joined by one '@': two non-empty runs
// of bytes that are neither blanks, control bytes, '|' nor '@'.
bool isUserAtHost(const std::string &text) {
  size_t at = text.find('@');
  auto isNamePart = [](unsigned char ch) {
    return ch > ' ' && ch != '|' && ch != '@';
  };
  if (at == std::string::npos || at == 0 || at + 1 == text.size())
    return false;
  auto atSign = text.begin() + static_cast<std::ptrdiff_t>(at);
  return std::all_of(text.begin(), atSign, isNamePart) &&
         std::all_of(atSign + 1, text.end(), isNamePart);
}

// The fixed timestamp, a bar, then a user-at-host identifier.
bool isIdentification(const std::string &line) {
  const std::string stamp = "1659979856.747021214|";
  return line.compare(0, stamp.size(), stamp) == 0 &&
         isUserAtHost(line.substr(stamp.size()));
}

#ifdef BRINDLE_DEMO_PATH
const char *const kDemoPath = BRINDLE_DEMO_PATH;
#else
const char *const kDemoPath = nullptr;
#endif

// The words a cross build puts before the demo's path to run it under the
// emulator that runs the tests; none in a native build.
#ifndef BRINDLE_DEMO_LAUNCHER
#define BRINDLE_DEMO_LAUNCHER
#endif

// Runs the demo and expects the whole report, an empty standard error and
// exit status 0.
void expectCleanRun(std::vector<std::string> arguments) {
  std::vector<std::string> command = {BRINDLE_DEMO_LAUNCHER};
  command.emplace_back(kDemoPath);
  command.insert(command.end(), arguments.begin(), arguments.end());
  RunResult result = run(std::move(command));
  std::vector<std::string> report = lines(result.out);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0)
      << "wait status " << result.status;
  EXPECT_TRUE(!result.out.empty() && result.out.back() == '\n')
      << "the last line must end with a line feed";
  ASSERT_EQ(report.size(), kExpectedReport.size()) << result.out;
  EXPECT_TRUE(isIdentification(report[1])) << report[1];
  report[1] = kIdentificationPlaceholder;
  EXPECT_EQ(report, kExpectedReport);
}

class DemoRun : public testing::Test {
protected:
  void SetUp() override {
    if (!kDemoPath)
      GTEST_SKIP() << "the demo program is not part of this build";
  }
};

} // namespace

TEST_F(DemoRun, WritesTheWholeReportAndNothingElse) { expectCleanRun({}); }

TEST_F(DemoRun, IgnoresItsArguments) { expectCleanRun({"--help", "extra"}); }
