// Files written into a private directory beside the output and renamed into
// place only when complete, so a failed write leaves nothing behind and never
// damages an existing file. Renames stay atomic because the directory is on
// the same filesystem.
#pragma once

#include <string>

namespace kelp::detail {

class TAtomicOutput {
 public:
  // Throws TModelFileError when the output's directory cannot take the file.
  explicit TAtomicOutput(const std::string& path);
  ~TAtomicOutput();
  TAtomicOutput(const TAtomicOutput&) = delete;
  TAtomicOutput& operator=(const TAtomicOutput&) = delete;

  // Where the writer puts the main file: the final file name, so that
  // companion files it names after it get their final names too.
  const std::string& TempPath() const { return TempPath_; }

  // Moves every file the writer produced into the output directory, the main
  // file last so it never refers to companions that are not there yet.
  void Commit();

 private:
  std::string Path_;
  std::string Directory_;
  std::string TempDirectory_;
  std::string TempPath_;
};

}  // namespace kelp::detail
