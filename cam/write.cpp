// Writing a set of files as a whole: each beside its final name, all renamed into place only
// when every one is complete; on a failure nothing of this run stays and earlier files are kept.
// The files are not flushed to disk (they are made again from the scheme at will): a crash of the
// machine right after an export may lose them, never the scheme.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cam/cam.h"

std::string FileFaultText(int code) {
  switch (code) {
    case rtFileNotFound: return TrUtf8("файл не найден");
    case rtPathNotFound: return TrUtf8("путь не найден");
    case rtTooManyFiles: return TrUtf8("слишком много открытых файлов");
    case rtAccessDenied: return TrUtf8("доступ запрещён");
    case rtDiskRead: return TrUtf8("ошибка чтения (файл кончается раньше времени?)");
    case rtDiskWrite: return TrUtf8("ошибка записи (нет места на диске?)");
    case rtWriteProtected: return TrUtf8("диск защищён от записи");
    default: return TrUtf8("ошибка ввода-вывода, код ") + std::to_string(code);
  }
}

namespace {

std::string Cause(int code) { return FileFaultText(code); }

std::string Fail(const std::string& path, const std::string& cause) { return path + ": " + cause; }

bool IsDir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes dir and the missing directories above it; those it made are appended to *made, the
// outermost first. "" or the message.
std::string MakeDirs(const std::string& dir, std::vector<std::string>* made) {
  if (dir.empty() || IsDir(dir)) return "";
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return Fail(dir, TrUtf8("это не каталог"));
  const size_t slash = dir.find_last_not_of('/') == std::string::npos ? std::string::npos
                                                                        : dir.rfind('/', dir.find_last_not_of('/'));
  if (slash != std::string::npos && slash > 0)
    if (std::string why = MakeDirs(dir.substr(0, slash), made); !why.empty()) return why;
  if (::mkdir(dir.c_str(), 0777) != 0) {
    if (errno == EEXIST && IsDir(dir)) return "";
    const int err = errno;
    return Fail(dir, err == EACCES || err == EPERM ? Cause(rtAccessDenied)
                     : err == ENOSPC               ? Cause(rtDiskWrite)
                     : err == EROFS                ? Cause(rtWriteProtected)
                     : err == ENOTDIR              ? TrUtf8("путь идёт через файл, а не каталог")
                                                   : Cause(rtPathNotFound));
  }
  made->push_back(dir);
  return "";
}

}  // namespace

std::string ReplaceFileSet(const std::vector<std::string>& paths, const std::vector<std::string>& contents) {
  const size_t n = paths.size();
  std::vector<DosFile> f(n);
  std::string why;
  for (size_t k = 0; k < n && why.empty(); ++k) {
    int code = FCreateReplace(f[k], paths[k]);
    if (code == 0) code = FWrite(f[k], contents[k].data(), contents[k].size());
    if (code != 0) why = Fail(paths[k], Cause(code));
  }
  // The earlier files are moved aside under names of this run's own while the new ones are renamed
  // into place (no hard link is needed, so this works on every file system), and put back when a
  // rename fails. A file that cannot be moved aside ends the run before anything is replaced.
  const std::string token = FUniqueToken();
  std::vector<std::string> keep(n);
  std::vector<bool> kept(n);
  for (size_t k = 0; k < n && why.empty(); ++k) {
    struct stat st {};
    if (::lstat(paths[k].c_str(), &st) != 0) continue;
    keep[k] = paths[k] + ".old~" + token;
    if (::rename(paths[k].c_str(), keep[k].c_str()) != 0) {
      why = Fail(paths[k], Cause(FSysCode(errno, true)));
    } else {
      kept[k] = true;
    }
  }
  size_t committed = 0;
  while (committed < n && why.empty()) {
    if (const int code = FCommit(f[committed], false); code != 0) {
      why = Fail(paths[committed], Cause(code));
    } else {
      ++committed;
    }
  }
  if (!why.empty()) {
    for (DosFile& x : f) FAbandon(x);
    for (size_t k = 0; k < committed; ++k) (void)::unlink(paths[k].c_str());  // this run's own
    for (size_t k = 0; k < n; ++k) {
      if (kept[k] && ::rename(keep[k].c_str(), paths[k].c_str()) == 0) kept[k] = false;
    }
    return why;  // an earlier file that could not be put back stays under its .old~ name
  }
  for (size_t k = 0; k < n; ++k)
    if (kept[k]) (void)::unlink(keep[k].c_str());
  return why;
}

std::string WriteCamFiles(const Scheme& s, const CamOptions& o, const std::string& outdir, const std::string& name,
                          CamReport* report) {
  if (const std::string why = CheckCamOptions(o); !why.empty()) return why;
  return WriteCamGeometryFiles(BuildCamGeometry(s, o), s, o, outdir, name, report);
}

std::string WriteCamGeometryFiles(const CamGeometry& g, const Scheme& s, const CamOptions& o, const std::string& outdir,
                                  const std::string& name, CamReport* report) {
  if (const std::string why = CheckCamOptions(o); !why.empty()) return why;
  if (report != nullptr) {
    *report = CamReport{};
    report->warnings = g.warnings;
  }
  if (!g.fault.empty()) return g.fault;
  std::vector<std::string> contents = CamFileContents(g, o, name, &s);
  if (contents.empty()) return TrUtf8("не записано: архив zip не составлен");
  std::vector<std::string> made;
  if (std::string why = MakeDirs(outdir, &made); !why.empty()) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) (void)::rmdir(it->c_str());
    return why;
  }
  std::vector<std::string> paths = CamFileNames(name, o);
  for (std::string& p : paths) p = (outdir.empty() ? std::string(".") : outdir) + "/" + p;
  const std::string why = ReplaceFileSet(paths, contents);
  if (!why.empty()) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) (void)::rmdir(it->c_str());
    return why;
  }
  if (report != nullptr) {
    report->files = paths;
    for (int k = 0; k < 2; ++k) {
      report->flashes[k] = static_cast<int>(g.side[k].flashes.size());
      report->tracks[k] = static_cast<int>(g.side[k].tracks.size());
      report->fills[k] = static_cast<int>(g.side[k].fills.size());
    }
    report->holes = static_cast<int>(g.holes.size());
    report->links = g.links;
    report->outline = g.outline;
    report->frames = static_cast<int>(g.frames.size());
  }
  return "";
}

std::string CamReportText(const CamReport& r) {
  auto mm = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return std::string(b);
  };
  std::string t = TrUtf8("Перемычки (не медь, ставятся проводом): ") + std::to_string(r.links.size()) + "\n";
  for (const CamLink& l : r.links)
    t += TrUtf8("  площадка ") + std::to_string(l.a) + " (" + mm(l.pa.x) + ", " + mm(l.pa.y) + TrUtf8(") - площадка ") +
         std::to_string(l.b) + " (" + mm(l.pb.x) + ", " + mm(l.pb.y) + ")\n";
  for (int k = 0; k < 2; ++k)
    t += TrUtf8("Сторона ") + std::to_string(k) + TrUtf8(": площадок ") + std::to_string(r.flashes[k]) + TrUtf8(", дорожек ") +
         std::to_string(r.tracks[k]) + TrUtf8(", заливок ") + std::to_string(r.fills[k]) + "\n";
  t += TrUtf8("Отверстий ") + std::to_string(r.holes) + TrUtf8(", рамок деталей ") + std::to_string(r.frames) + TrUtf8(", плата ") +
       mm(r.outline.x2 - r.outline.x1) + " x " + mm(r.outline.y2 - r.outline.y1) + TrUtf8(" мм\n");
  t += TrUtf8("Записано файлов: ") + std::to_string(r.files.size()) + "\n";
  for (const std::string& f : r.files) t += "  " + f + "\n";
  return t;
}
