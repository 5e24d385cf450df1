// The --timing report: how long each start-up stage took, from the start
// of main to the first frame on screen.
#pragma once

#include <QElapsedTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace kelp {

class TStartupTiming {
 public:
  TStartupTiming();

  // Closes the stage that ran since the previous mark (or since construction).
  void Mark(std::string stage);
  // One line per stage and a total, in milliseconds.
  void Report(std::FILE* out) const;

 private:
  struct TStage {
    std::string name;
    double milliseconds = 0;
  };
  QElapsedTimer clock_;
  qint64 lastNs_ = 0;
  std::vector<TStage> stages_;
};

}  // namespace kelp
