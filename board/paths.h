#pragma once
// Inside the board's file layer: the directory and the last component of a path, as the save, the
// repair and the lock take them.
#include <string>

namespace board_paths {

// The directory part of `path` ("." for a bare name, "/" for a file in the root).
inline std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
// The last component of `path`.
inline std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace board_paths
