// Font engines open files: a fuzz input goes to a private temporary file that
// lives as long as this object.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

class TFuzzTemporaryFile {
 public:
  TFuzzTemporaryFile(const std::uint8_t* data, std::size_t size) {
    char name[] = "/tmp/kelp-fuzz-font-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    path_ = name;
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n = write(fd, data + written, size - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(fd);
  }
  ~TFuzzTemporaryFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TFuzzTemporaryFile(const TFuzzTemporaryFile&) = delete;
  TFuzzTemporaryFile& operator=(const TFuzzTemporaryFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
