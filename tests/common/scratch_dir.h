#pragma once
// Scaffolding shared by the test programs and the benchmarks: a private scratch directory under
// the system's temporary directory, made fresh and removed again.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kit {

// A new empty directory named kelmo-<tag>-XXXXXX under the temporary directory; "" when none can
// be made.
inline std::filesystem::path MakeScratchDir(const std::string& tag) {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / ("kelmo-" + tag + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

// A scratch directory for the lifetime of the object, optionally the working directory for that
// time; removed with everything in it at the end unless Keep() was called.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag, bool enter = false) : dir_(MakeScratchDir(tag)) {
    if (enter && !dir_.empty()) {
      home_ = std::filesystem::current_path();
      std::filesystem::current_path(dir_);
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::current_path(home_, ec);
    if (!keep_ && !dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }
  bool ok() const { return !dir_.empty(); }
  void Keep() { keep_ = true; }  // left behind for a look after a failure

 private:
  std::filesystem::path dir_, home_;
  bool keep_ = false;
};

}  // namespace kit
