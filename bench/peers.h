// The rows of the corpus benchmark: the filter with the counting host, the
// other parsers a host could pick instead (each only when its package was
// found at configure time), and two reference rows that bound what reading
// the bytes can cost. Each row reads every page held in memory once and
// returns what it produced (calls, characters), so that no work can be left
// out. hf_corpus_bench runs them as Google Benchmarks; hf_peers interleaves
// them over rounds and prints the table of speeds and ratios.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace hf::bench {

// The .html/.htm files under `root`, recursively, in name order, read whole.
std::vector<std::string> LoadPages(const std::string &root);

// The folder of pages: `given` when it is not empty, else $HF_CORPUS, else
// the shared corpus of real pages, else bench/data when that is missing.
std::string PagesFolder(const std::string &given);

struct Row {
  const char *key;   // short, for Google Benchmark and --rows
  const char *name;  // for the table
  const char *unit;  // what run() counts: "calls", "characters"
  // Reads every page once; returns the count of what it produced.
  std::function<uint64_t(const std::vector<std::string> &pages)> run;
};

// Every row this build has, the filter first. False with a message when the
// filter cannot be set up.
bool MakeRows(std::vector<Row> *rows, std::string *err);

// The peers this build was made with, for the table's heading.
std::string PeersBuilt();

}  // namespace hf::bench
