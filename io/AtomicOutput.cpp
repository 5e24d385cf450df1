#include "io/AtomicOutput.hpp"

#include "io/ModelFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kelp::detail {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowWriteError(const std::string& path, const std::string& cause) {
  throw TModelFileError("cannot write " + path + ": " + cause);
}

// Renaming a file whose data is still only in the page cache could leave an
// empty file at the output after a crash.
int SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

}  // namespace

TAtomicOutput::TAtomicOutput(const std::string& path) : Path_(path) {
  const fs::path output(path);
  const std::string name = output.filename().string();
  if (name.empty() || name == "." || name == "..") ThrowWriteError(path, "the path names no file");
  Directory_ = output.has_parent_path() ? output.parent_path().string() : std::string(".");

  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ThrowWriteError(path, std::strerror(EISDIR));

  // Keeps the directory name within NAME_MAX however long the file name is.
  std::string pattern = (fs::path(Directory_) / ("." + name.substr(0, 64) + ".XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) ThrowWriteError(path, std::strerror(errno));
  try {
    TempDirectory_ = buffer.data();
    TempPath_ = (fs::path(TempDirectory_) / name).string();
  } catch (...) {
    // The destructor does not run for a half-built object.
    ::rmdir(buffer.data());
    throw;
  }
}

TAtomicOutput::~TAtomicOutput() {
  try {
    std::error_code error;
    fs::remove_all(TempDirectory_, error);
  } catch (...) {
    // A destructor must not throw; at worst a hidden directory stays behind.
  }
}

void TAtomicOutput::Commit() {
  std::error_code error;
  const auto mainSize = fs::file_size(TempPath_, error);
  if (error || mainSize == 0) ThrowWriteError(Path_, "the writer produced no data");

  std::vector<std::string> companions;
  for (fs::directory_iterator entry(TempDirectory_, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().string() != TempPath_) companions.push_back(entry->path().filename().string());
  }
  if (error) ThrowWriteError(Path_, error.message());

  std::vector<std::string> names = companions;
  names.push_back(fs::path(TempPath_).filename().string());
  for (const std::string& name : names) {
    const std::string from = (fs::path(TempDirectory_) / name).string();
    if (const int failure = SyncPath(from, O_RDONLY); failure != 0) ThrowWriteError(Path_, std::strerror(failure));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string from = (fs::path(TempDirectory_) / names[i]).string();
    const std::string to = i + 1 == names.size() ? Path_ : (fs::path(Directory_) / names[i]).string();
    if (::rename(from.c_str(), to.c_str()) != 0) ThrowWriteError(to, std::strerror(errno));
  }
  // Makes the renames durable; the files are complete either way.
  SyncPath(Directory_, O_RDONLY | O_DIRECTORY);
}

}  // namespace kelp::detail
