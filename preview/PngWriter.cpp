#include "preview/PngWriter.hpp"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kelp::detail {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowWriteError(const std::string& path, const std::string& cause) {
  throw TPreviewError("cannot write preview PNG '" + path + "': " + cause);
}

// What went wrong inside libpng, kept for the exception thrown once control
// is back in C++ frames.
struct TPngState {
  std::FILE* file = nullptr;
  std::string cause;
};

void StoreCause(png_structp png, const char* cause) {
  auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
  try {
    if (state->cause.empty()) state->cause = cause;
  } catch (...) {
    // Without memory for the words, the generic cause stands.
  }
}

// libpng must not unwind through C++ frames with destructors, so errors jump
// back to EncodePng, whose frame has none.
void OnPngError(png_structp png, png_const_charp message) {
  StoreCause(png, message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, state->file) != length) {
    StoreCause(png, std::strerror(errno));
    png_error(png, "write failed");
  }
}

void FlushData(png_structp) {}

bool EncodePng(png_structp png, png_infop info, TPngState& state, const TImage& image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &state, WriteData, FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int row = 0; row < image.height; ++row) {
    png_write_row(png, image.rgb.data() + stride * static_cast<std::size_t>(row));
  }
  png_write_end(png, info);
  return true;
}

class TPngWriteStruct {
 public:
  explicit TPngWriteStruct(TPngState& state)
      : Png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning)) {
    if (Png_ != nullptr) Info_ = png_create_info_struct(Png_);
  }
  ~TPngWriteStruct() { png_destroy_write_struct(&Png_, Info_ != nullptr ? &Info_ : nullptr); }
  TPngWriteStruct(const TPngWriteStruct&) = delete;
  TPngWriteStruct& operator=(const TPngWriteStruct&) = delete;
  bool Valid() const { return Png_ != nullptr && Info_ != nullptr; }
  png_structp Png() const { return Png_; }
  png_infop Info() const { return Info_; }

 private:
  png_structp Png_ = nullptr;
  png_infop Info_ = nullptr;
};

// Removed on destruction unless it has been renamed into place.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(std::string path) : Path_(std::move(path)) {}
  ~TTemporaryFile() {
    if (!Kept_) ::unlink(Path_.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  const std::string& Path() const { return Path_; }
  void Keep() { Kept_ = true; }

 private:
  std::string Path_;
  bool Kept_ = false;
};

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// Opened with mode 0666 so the umask decides the final file's permissions,
// as for any new file.
std::pair<std::unique_ptr<TTemporaryFile>, TFile> CreateTemporaryBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const fs::path target(path);
  // Keeps the temporary's name within NAME_MAX however long the file's is.
  const std::string stem = "." + target.filename().string().substr(0, 64) + "." + std::to_string(::getpid()) + ".";
  for (int attempt = 0;; ++attempt) {
    const fs::path name = target.parent_path() / (stem + std::to_string(counter++) + ".tmp");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      ThrowWriteError(path, std::strerror(errno));
    }
    auto temporary = std::make_unique<TTemporaryFile>(name.string());
    TFile file(::fdopen(fd, "wb"));
    if (file == nullptr) {
      const int error = errno;
      ::close(fd);
      ThrowWriteError(path, std::strerror(error));
    }
    return {std::move(temporary), std::move(file)};
  }
}

}  // namespace

void WritePngAtomically(const TImage& image, const std::string& path) {
  const fs::path target(path);
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") ThrowWriteError(path, "the path names no file");
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
    ThrowWriteError(path, "the image's pixels do not match its size");
  }
  // Failing before writing spares a large picture's encoding.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) ThrowWriteError(path, std::strerror(EISDIR));

  auto [temporary, file] = CreateTemporaryBeside(path);
  TPngState state;
  state.file = file.get();
  {
    TPngWriteStruct png(state);
    if (!png.Valid()) ThrowWriteError(path, "libpng could not start a write");
    if (!EncodePng(png.Png(), png.Info(), state, image)) ThrowWriteError(path, state.cause);
  }
  if (std::fflush(file.get()) != 0) ThrowWriteError(path, std::strerror(errno));
  // Renaming data still only in the page cache could leave an empty file at
  // the path after a crash.
  if (::fsync(::fileno(file.get())) != 0) ThrowWriteError(path, std::strerror(errno));
  if (std::fclose(file.release()) != 0) ThrowWriteError(path, std::strerror(errno));
  if (::rename(temporary->Path().c_str(), path.c_str()) != 0) ThrowWriteError(path, std::strerror(errno));
  temporary->Keep();
  // Makes the rename durable; the file is complete either way.
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace kelp::detail
