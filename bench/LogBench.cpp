// Logging: Log lines delivered to a File sink against spdlog's
// basic_file_sink_mt flushing every line, from 1 and from 8 threads. Each
// logs the same text in its own default line format (time stamp, thread id or
// logger name, level); each run writes a fresh file in a temporary directory.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include <brindle/File.h>
#include <brindle/Log.h>

#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdio>
#include <memory>
#include <string>

#include <fcntl.h>

using brindle::File;
using brindle::Log;

namespace {

const int kMicros = 42; // a second value in every line, as real lines have

std::string sinkPath(const char *name) { return bench::tempDir().file(name); }

std::unique_ptr<File> logFile;

void registerLogFile(const benchmark::State & /*state*/) {
  logFile = std::make_unique<File>(sinkPath("brindle.log"),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Log registration(logFile.get());
}

void unregisterLogFile(const benchmark::State & /*state*/) {
  Log registration(static_cast<File *>(nullptr));
  logFile.reset();
  std::remove(sinkPath("brindle.log").c_str());
}

std::shared_ptr<spdlog::logger> spdLogger;

void makeSpdLogger(const benchmark::State & /*state*/) {
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
      sinkPath("spdlog.log"), true);
  spdLogger = std::make_shared<spdlog::logger>("bench", std::move(sink));
  spdLogger->flush_on(spdlog::level::info);
}

void dropSpdLogger(const benchmark::State & /*state*/) {
  spdLogger.reset();
  std::remove(sinkPath("spdlog.log").c_str());
}

void countLines(benchmark::State &state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_LogLine_Log(benchmark::State &state) {
  bench::describe(state, "Log to a File");
  int request = 0;
  for (auto _ : state)
    Log(brindle::LOG_INFO) << "request " << ++request << " served in "
                           << kMicros << " us";
  countLines(state);
}

void BM_LogLine_Spdlog(benchmark::State &state) {
  bench::goal(state, 1.0);
  int request = 0;
  for (auto _ : state)
    spdLogger->info("request {} served in {} us", ++request, kMicros);
  countLines(state);
}

} // namespace

BENCHMARK(BM_LogLine_Log)
    ->Setup(registerLogFile)
    ->Teardown(unregisterLogFile)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_LogLine_Spdlog)
    ->Setup(makeSpdLogger)
    ->Teardown(dropSpdLogger)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
