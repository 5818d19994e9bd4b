// videoserver-sim: a stand-in video server for tests, benchmarks and the demo.
#include "sim/card_generator.h"
#include "sim/server.h"
#include "sim/sim_options.h"
#include "sim/storage_page.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {

using sdcb::sim::SimOptions;
using sdcb::sim::VideoServer;

// Who stops whom: the signal thread stops the server that currently listens, or the wait
// between a restart and the next listen.
struct Lifecycle {
  std::mutex mutex;
  std::condition_variable changed;
  VideoServer* current = nullptr;
  bool stopping = false;
  bool finished = false;
};

bool isEmptyDir(const std::filesystem::path& dir) {
  std::error_code error;
  return !std::filesystem::exists(dir, error) || std::filesystem::is_empty(dir, error);
}

// Today in local time, as the owner's calendar has it.
std::chrono::year_month_day localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{unsigned(local.tm_mon + 1)},
                                     std::chrono::day{unsigned(local.tm_mday)}};
}

sdcb::sim::CardOptions cardOptions(const SimOptions& options, int files) {
  return {files, options.seed, options.recordingSize, options.snapshots,
          sdcb::sim::daysEndDate(options.daysEnd, localToday())};
}

std::shared_ptr<const std::string> listingPageFor(const SimOptions& options) {
  if (!options.storagePage.empty()) {
    std::ifstream file(options.storagePage, std::ios::binary);
    return std::make_shared<const std::string>(std::istreambuf_iterator<char>(file),
                                               std::istreambuf_iterator<char>());
  }
  if (!options.listingLines) return nullptr;
  std::vector<std::string> paths;
  sdcb::sim::CardOptions listed = cardOptions(options, *options.listingLines);
  listed.recordingSize = 0;
  listed.snapshots = true;
  for (auto& entry : sdcb::sim::cardEntries(listed))
    paths.push_back(std::move(entry.serverPath));
  const std::uint64_t capacity = sdcb::sim::cardCapacity(0);
  return std::make_shared<const std::string>(
      sdcb::sim::storagePage(paths, capacity, capacity - paths.size() * 4096));
}

// Waits for SIGTERM or SIGINT, then stops the server until the main loop is done.
void watchSignals(sigset_t signals, Lifecycle& life) {
  int signal = 0;
  sigwait(&signals, &signal);
  std::unique_lock lock(life.mutex);
  life.stopping = true;
  life.changed.notify_all();
  // A stop can fall between binding and listening, where it is not heard; repeat it.
  while (!life.finished) {
    if (life.current) life.current->stop();
    life.changed.wait_for(lock, std::chrono::milliseconds(50));
  }
}

int run(const SimOptions& options, Lifecycle& life) {
  const auto listingPage = listingPageFor(options);
  sdcb::sim::AccessLog log(options.accessLogFile);
  if (!log.ok()) {
    std::cerr << "videoserver-sim: cannot write the access log " << options.accessLogFile
              << std::endl;
    return 1;
  }
  int port = options.port;
  bool first = true;
  while (true) {
    VideoServer server(options, listingPage, log);
    if (const std::string error = server.setupError(); !error.empty()) {
      std::cerr << "videoserver-sim: " << error << std::endl;
      return 1;
    }
    int bound = server.bind(port);
    // After a restart the old port may still be settling; try it for a while.
    for (int attempt = 0; bound < 0 && !first && attempt < 100; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      bound = server.bind(port);
    }
    if (bound < 0) {
      std::cerr << "videoserver-sim: cannot listen on 127.0.0.1:" << port << std::endl;
      return 1;
    }
    if (first) std::cout << bound << std::endl;
    first = false;
    port = bound;
    {
      const std::lock_guard lock(life.mutex);
      if (life.stopping) return 0;
      life.current = &server;
    }
    const bool restarting = server.serve();
    std::unique_lock lock(life.mutex);
    life.current = nullptr;
    if (!restarting || life.stopping) return 0;
    log.write("down for " + std::to_string(options.restartDownSeconds) + " s after the restart");
    if (life.changed.wait_for(lock, std::chrono::seconds(options.restartDownSeconds),
                              [&] { return life.stopping; }))
      return 0;
    log.write("up again");
  }
}

} // namespace

int main(int argc, char** argv) {
  const auto parsed = sdcb::sim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.options.help) {
    std::cout << sdcb::sim::helpText();
    return 0;
  }
  if (!parsed.error.empty()) {
    std::cerr << "videoserver-sim: " << parsed.error << "\n\n" << sdcb::sim::helpText();
    return 2;
  }
  const SimOptions& options = parsed.options;
  try {
    std::filesystem::create_directories(options.cardDir);
    if (options.generate > 0 && isEmptyDir(options.cardDir)) {
      sdcb::sim::generateCard(options.cardDir, cardOptions(options, options.generate));
    }
  } catch (const std::exception& error) {
    std::cerr << "videoserver-sim: cannot prepare the card: " << error.what() << std::endl;
    return 1;
  }

  // Every thread inherits the blocked signals; only the watcher receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  Lifecycle life;
  std::thread watcher(watchSignals, signals, std::ref(life));
  const int result = run(options, life);
  {
    const std::lock_guard lock(life.mutex);
    life.finished = true;
    life.changed.notify_all();
  }
  if (life.stopping) {
    watcher.join();
  } else {
    // Ended by itself (cannot listen): the watcher still waits for a signal.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
  }
  return result;
}
