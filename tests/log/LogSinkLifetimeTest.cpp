// Sinks that die while registered: destroying a File or a LogListener that
// Log still points at unregisters it, so the next line goes nowhere instead of
// through a dead object (AddressSanitizer reports any use after free), and a
// delivery in progress on another thread is waited for.

#include "CapturingListener.h"
#include "ChildProcess.h"
#include "ScopedLogSink.h"
#include "TempDir.h"
#include <brindle/File.h>
#include <brindle/Log.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>

using brindle::File;
using brindle::Log;
using brindle::LogListener;

namespace {

struct Silent : LogListener {
  void logLine(const std::string & /*line*/) override {}
};

std::unique_ptr<File> newLogFile(const TempDir &dir, const char *name) {
  return std::make_unique<File>(dir.file(name), O_WRONLY | O_CREAT | O_TRUNC,
                                0600);
}

} // namespace

TEST(LogSinkLifetime, DestroyedListenerIsUnregistered) {
  auto listener = std::make_unique<Silent>();
  Log registration(static_cast<LogListener *>(listener.get()));
  listener.reset(); // still registered until now
  EXPECT_EQ(Log::logListener, nullptr);
  Log(brindle::LOG_INFO) << "no listener to reach";
}

TEST(LogSinkLifetime, DestroyedFileIsUnregistered) {
  TempDir dir;
  std::unique_ptr<File> file = newLogFile(dir, "log");
  Log registration(file.get());
  file.reset();
  EXPECT_EQ(Log::logFile, nullptr);
  Log(brindle::LOG_INFO) << "no file to reach";
}

TEST(LogSinkLifetime, DestroyingAnUnregisteredSinkChangesNothing) {
  TempDir dir;
  std::unique_ptr<File> replaced = newLogFile(dir, "replaced");
  std::unique_ptr<File> current = newLogFile(dir, "current");
  auto replacedListener = std::make_unique<Silent>();
  Log(static_cast<LogListener *>(replacedListener.get()));
  Log(replaced.get());
  CapturingListener listener;         // replaces replacedListener
  ScopedLogSink registration(*current); // replaces replaced

  replaced.reset();
  replacedListener.reset();
  EXPECT_EQ(Log::logListener, &listener);
  EXPECT_EQ(Log::logFile, current.get());
  Log(brindle::LOG_INFO) << "still delivered";
  EXPECT_EQ(listener.lines.size(), 1u);
  EXPECT_EQ(afterPrefix(readFile(current->fileName)),
            "[INFO]  :still delivered\n");
}

TEST(LogSinkLifetime, DestroyingFileWaitsForDeliveryInProgress) {
  ScopedAlarm bound(60);
  TempDir dir;
  std::unique_ptr<File> file = newLogFile(dir, "log");
  std::string path = file->fileName;
  // Holds the delivery of the line "slow" in the listener, before the file's
  // turn comes.
  struct Holding : CapturingListener {
    std::atomic<bool> delivering{false};
    void logLine(const std::string &line) override {
      CapturingListener::logLine(line);
      delivering = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  } listener;
  Log registration(file.get());
  std::thread deliverer([] { Log(brindle::LOG_INFO) << "slow"; });
  while (!listener.delivering)
    std::this_thread::yield();

  file.reset(); // returns once the line is in the file
  deliverer.join();

  EXPECT_EQ(Log::logFile, nullptr);
  EXPECT_EQ(afterPrefix(readFile(path)), "[INFO]  :slow\n");
}
