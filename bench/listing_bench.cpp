// Speed of turning a captured storage page into the file list, measured against the floor that
// `grep -F -c /mnt/` sets for merely finding the file lines in the same page.
#include "core/listing/listing_parser.h"
#include "core/listing/page_lines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kPageLines = 100'000;
constexpr std::array<bool, 4> kAllCameras{true, true, true, true};

// A storage page as the simulated server writes it: a first line that carries nothing, the two
// storage lines, then recordings (camera digit in column 30) and snapshots, CR LF endings.
struct Page {
  std::string bytes;
  int fileLines = 0;
};

Page buildPage(int lineCount) {
  Page page;
  page.bytes.reserve(static_cast<std::size_t>(lineCount) * 60);
  page.bytes += "Response=Success\r\n";
  page.bytes += "storage.capacity=31260672\r\n";
  page.bytes += "storage.freespace=12877824\r\n";
  char line[128];
  for (int i = 0; page.fileLines + 3 < lineCount; ++i, ++page.fileLines) {
    const int day = 1 + (i / 2880) % 28;
    const int camera = i % 4;
    const int second = (i / 4) % 720 * 5;
    const int hh = second / 3600, mm = second / 60 % 60, ss = second % 60;
    if (i % 5 < 3) {
      std::snprintf(line, sizeof line,
                    "file.name=/mnt/sd/2024_05_%02d/%d/C%d_2024_05_%02d_%02d%02d%02d.avi\r\n", day,
                    camera, camera, day, hh, mm, ss);
    } else {
      std::snprintf(line, sizeof line,
                    "file.name=/mnt/sd/snapshort/chn%d_2024_05_%02d_%02d%02d%02d_%d.jpg\r\n",
                    camera + 1, day, hh, mm, ss, i % 10);
    }
    page.bytes += line;
  }
  return page;
}

const Page& page() {
  static const Page built = buildPage(kPageLines);
  return built;
}

std::string_view body() {
  return sdcb::pageBody(page().bytes);
}

void setLineRate(benchmark::State& state) {
  state.counters["lines/s"] =
      benchmark::Counter(kPageLines, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page().bytes.size()));
}

void BM_PageLines(benchmark::State& state) {
  for (auto _ : state) {
    sdcb::PageLineReader reader(body());
    std::size_t count = 0;
    for (std::string_view line; reader.next(line);)
      count += line.size();
    benchmark::DoNotOptimize(count);
  }
  setLineRate(state);
}
BENCHMARK(BM_PageLines)->Unit(benchmark::kMillisecond);

void BM_ParseListing(benchmark::State& state) {
  const auto mode = state.range(0) == 0 ? sdcb::ListingMode::Avi : sdcb::ListingMode::Jpg;
  state.SetLabel(mode == sdcb::ListingMode::Avi ? "AVI" : "JPG");
  for (auto _ : state) {
    sdcb::ListingResult result =
        sdcb::parseListing(body(), mode, kAllCameras, true, "SD Capacity:");
    benchmark::DoNotOptimize(result.entries.size());
  }
  setLineRate(state);
}
BENCHMARK(BM_ParseListing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

sdcb::ListingResult listPage() {
  return sdcb::parseListing(sdcb::pageBody(page().bytes), sdcb::ListingMode::Avi, kAllCameras, true,
                            "SD Capacity:");
}

void BM_PageLinesAndParse(benchmark::State& state) {
  for (auto _ : state) {
    sdcb::ListingResult result = listPage();
    benchmark::DoNotOptimize(result.entries.size());
  }
  setLineRate(state);
}
BENCHMARK(BM_PageLinesAndParse)->Unit(benchmark::kMillisecond);

// The page as a file for grep, in a private temporary folder removed at exit.
class PageFile {
public:
  PageFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "listing_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    m_dir = pattern;
    m_path = m_dir / "storage_page.txt";
    std::ofstream(m_path, std::ios::binary) << page().bytes;
  }
  ~PageFile() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  const std::filesystem::path& path() const { return m_path; }

private:
  std::filesystem::path m_dir;
  std::filesystem::path m_path;
};

const PageFile& pageFile() {
  static const PageFile file;
  return file;
}

// Runs grep and returns the count it printed, or -1.
long grepCount(const std::filesystem::path& file) {
  const std::string command = "grep -F -c /mnt/ '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long count = -1;
  if (std::fscanf(pipe, "%ld", &count) != 1) count = -1;
  pclose(pipe);
  return count;
}

void BM_GrepCountMnt(benchmark::State& state) {
  const long expected = page().fileLines;
  for (auto _ : state) {
    if (grepCount(pageFile().path()) != expected) {
      state.SkipWithError("grep did not count the file lines");
      break;
    }
  }
  setLineRate(state);
}
// The work happens in a child process, so only wall time means anything.
BENCHMARK(BM_GrepCountMnt)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GrepStartOnly(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(grepCount("/dev/null"));
}
BENCHMARK(BM_GrepStartOnly)->UseRealTime()->Unit(benchmark::kMillisecond);

double milliseconds(const timespec& t) {
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double milliseconds(const timeval& t) {
  return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

struct Times {
  double wall = 0; // ms
  double cpu = 0;  // ms of this process, or of the child processes for grep
};

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Median wall and CPU time of several runs; childCpu counts the CPU of waited-for children.
template <typename Work> Times medianTimes(int runs, bool childCpu, Work work) {
  std::vector<double> walls, cpus;
  for (int i = 0; i < runs; ++i) {
    timespec cpuBefore{}, cpuAfter{};
    rusage childBefore{}, childAfter{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuBefore);
    getrusage(RUSAGE_CHILDREN, &childBefore);
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuAfter);
    getrusage(RUSAGE_CHILDREN, &childAfter);
    walls.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    cpus.push_back(childCpu
                       ? milliseconds(childAfter.ru_utime) + milliseconds(childAfter.ru_stime) -
                             milliseconds(childBefore.ru_utime) - milliseconds(childBefore.ru_stime)
                       : milliseconds(cpuAfter) - milliseconds(cpuBefore));
  }
  return {median(walls), median(cpus)};
}

// Side by side on the same page, median of several runs. grep's figures include starting it
// (through the shell of popen), which the run over /dev/null shows on its own.
void compareWithGrep() {
  constexpr int kRuns = 21;
  std::size_t entries = 0;
  const Times ours = medianTimes(kRuns, false, [&] { entries = listPage().entries.size(); });
  long counted = 0;
  const Times grep = medianTimes(kRuns, true, [&] { counted = grepCount(pageFile().path()); });
  const Times grepStart = medianTimes(kRuns, true, [] { grepCount("/dev/null"); });
  std::cout << "\nPage: " << kPageLines << " lines, " << page().bytes.size() << " bytes; "
            << entries << " AVI entries listed, grep counted " << counted << " /mnt/ lines\n"
            << "                          wall ms   cpu ms\n"
            << "pageLines + parseListing  " << ours.wall << "   " << ours.cpu << "\n"
            << "grep -F -c /mnt/ (file)   " << grep.wall << "   " << grep.cpu << "\n"
            << "grep start-up (/dev/null) " << grepStart.wall << "   " << grepStart.cpu << "\n"
            << "ratio ours / grep: wall " << ours.wall / grep.wall << ", cpu "
            << ours.cpu / grep.cpu << "\n";
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  compareWithGrep();
  return 0;
}
