// Find in files as a program, so that the comparison script times it the
// way it times grep and ripgrep: a process that searches a folder and
// writes the find log (result lines and summaries) to standard output.
//
//   bench_find_cli [-i] [-w] [-j N] TEXT FOLDER      search (-i ignore case, -w whole word)
//   bench_find_cli --make-tree FOLDER [FILES]        write the generated source tree
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/find/sourcetree.h"
#include "shell/find/searchthread.h"
#include "shell/find/textsearch.h"

namespace {

class StdoutSink : public vide::StatusLogSink {
 public:
  void Log(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void Tell(std::string_view) override {}  // status lines are for a screen, not a pipe
};

int Usage() {
  std::fprintf(stderr,
               "usage: bench_find_cli [-i] [-w] [-j N] TEXT FOLDER\n"
               "       bench_find_cli --make-tree FOLDER [FILES]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--make-tree") == 0) {
    const int files = argc >= 4 ? std::atoi(argv[3]) : 10000;
    const vardo::bench::TreeStats s = vardo::bench::GenerateSourceTree(argv[2], files);
    std::printf("%d files in %d folders, %.1f MB, %.0f %% under 20 KB\n", s.files, s.folders, s.bytes / 1e6,
                100.0 * s.under20k / s.files);
    return 0;
  }
  bool matchCase = true, wholeWord = false;
  int workers = 0, i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "-i") == 0)
      matchCase = false;
    else if (std::strcmp(argv[i], "-w") == 0)
      wholeWord = true;
    else if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc)
      workers = std::atoi(argv[++i]);
    else
      return Usage();
  }
  if (argc - i != 2) return Usage();
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  StdoutSink sink;
  vide::SearchThread thread(sink);
  thread.SetWorkerCount(workers);
  thread.SetProgressInterval(40);  // as the dialog does
  vide::SearchJob job;
  job.criteria.mode = vide::FindInFilesMode::directory;
  job.criteria.contentCriteria = argv[i];
  job.criteria.dir = argv[i + 1];
  job.criteria.subDirs = true;
  job.criteria.contentMatchCase = matchCase;
  job.criteria.contentWholeWord = wholeWord;
  job.criteria.filter = {"All files", ""};
  const vide::SearchTotals totals = thread.Run(job);
  std::fflush(stdout);
  return totals.filesSearched > 0 ? 0 : 1;
}
