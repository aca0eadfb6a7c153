// hf_peers: the filter beside the other parsers a host could pick, over the
// same pages held in memory, in one run on one thread. The rows take turns
// within each round (the order rotating from round to round), so that a
// change in the machine's load falls on every row alike; each row's speed is
// the median over the rounds, and its ratio to the filter the median of the
// ratios of the same round.
//
//   hf_peers [--rounds N] [--rows KEY,KEY...] [DIR|FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peers.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  if (n == 0) return 0;
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Usage(const char *why) {
  if (why) std::fprintf(stderr, "hf_peers: %s\n", why);
  std::fputs(
      "usage: hf_peers [--rounds N] [--rows KEY,KEY...] [DIR|FILE]\n"
      "Reads the .html/.htm pages under DIR (default: $HF_CORPUS, else the shared\n"
      "corpus of real pages) into memory and times every row over all of them,\n"
      "the rows taking turns in each of N rounds (default 5, after one untimed\n"
      "round). Prints each row's MB/s (MB = 10^6 bytes; median and range over\n"
      "the rounds) and how many times faster the filter is (the median of the\n"
      "ratios within a round). --rows keeps some rows (the filter always).\n",
      why ? stderr : stdout);
  return why ? 2 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 5;
  std::string dir, keep;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return Usage(nullptr);
    if (arg == "--rounds" || arg == "--rows") {
      if (i + 1 >= argc) return Usage((arg + " needs a value").c_str());
      const std::string value = argv[++i];
      if (arg == "--rows") {
        keep = "," + value + ",";
        continue;
      }
      char *end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (!*value.c_str() || *end || n < 1 || n > 1000) return Usage("--rounds: not a number 1..1000");
      rounds = int(n);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (!dir.empty()) {
      return Usage("one DIR at most");
    } else {
      dir = arg;
    }
  }

  dir = hf::bench::PagesFolder(dir);
  const std::vector<std::string> pages = hf::bench::LoadPages(dir);
  uint64_t bytes = 0;
  for (const std::string &p : pages) bytes += p.size();
  if (bytes == 0) {
    std::fprintf(stderr, "hf_peers: no .html or .htm page with any byte under %s\n", dir.c_str());
    return 2;
  }
  std::vector<hf::bench::Row> rows;
  std::string err;
  if (!hf::bench::MakeRows(&rows, &err)) {
    std::fprintf(stderr, "hf_peers: %s\n", err.c_str());
    return 2;
  }
  if (!keep.empty()) {
    std::vector<hf::bench::Row> kept;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r == 0 || keep.find("," + std::string(rows[r].key) + ",") != std::string::npos) kept.push_back(rows[r]);
    }
    rows.swap(kept);
  }

  // One untimed round: every row's first touches, and what it produces.
  std::vector<uint64_t> produced(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) produced[r] = rows[r].run(pages);

  std::vector<std::vector<double>> seconds(rows.size());
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < rows.size(); ++k) {
      const size_t r = (k + size_t(round)) % rows.size();
      const auto start = std::chrono::steady_clock::now();
      const uint64_t got = rows[r].run(pages);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      seconds[r].push_back(took.count());
      if (got != produced[r]) {
        std::fprintf(stderr, "hf_peers: %s produced %llu %s, then %llu\n", rows[r].name,
                     (unsigned long long)produced[r], rows[r].unit, (unsigned long long)got);
        return 1;
      }
    }
  }

  const double mb = double(bytes) / 1e6;
  std::printf("%zu pages, %.2f MB, from %s\n", pages.size(), mb, dir.c_str());
  std::printf("%d rounds, rows interleaved, one thread; %s\n\n", rounds, hf::bench::PeersBuilt().c_str());
  std::printf("%-32s %9s  %-17s %10s  %s\n", "row", "MB/s", "range", "filter is", "per pass");
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<double> speeds, ratios;
    for (int i = 0; i < rounds; ++i) {
      speeds.push_back(mb / std::max(seconds[r][size_t(i)], 1e-9));
      ratios.push_back(seconds[r][size_t(i)] / std::max(seconds[0][size_t(i)], 1e-9));
    }
    char range[64];
    std::snprintf(range, sizeof range, "%.1f-%.1f", *std::min_element(speeds.begin(), speeds.end()),
                  *std::max_element(speeds.begin(), speeds.end()));
    char ratio[32];
    if (r == 0) std::snprintf(ratio, sizeof ratio, "%s", "");
    else std::snprintf(ratio, sizeof ratio, "%.2fx", Median(ratios));
    std::printf("%-32s %9.1f  %-17s %10s  %llu %s\n", rows[r].name, Median(speeds), range, ratio,
                (unsigned long long)produced[r], rows[r].unit);
  }
  return 0;
}
