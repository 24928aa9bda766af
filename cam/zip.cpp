// The set of files as one zip archive, made in memory with libzip. The library (and the
// compression and cryptography libraries it brings) is loaded on the first archive, not at every
// start of the programs, most of which write no zip.
#include <dlfcn.h>
#include <zip.h>

#include <ctime>
#include <string>
#include <vector>

#include "cam/cam.h"

#ifndef KELMO_LIBZIP_SONAME
#define KELMO_LIBZIP_SONAME "libzip.so.4"
#endif

namespace {

// The functions of libzip this file calls, as found in the loaded library.
struct ZipLibrary {
  decltype(&::zip_error_init) error_init = nullptr;
  decltype(&::zip_error_fini) error_fini = nullptr;
  decltype(&::zip_error_strerror) error_strerror = nullptr;
  decltype(&::zip_source_buffer_create) source_buffer_create = nullptr;
  decltype(&::zip_open_from_source) open_from_source = nullptr;
  decltype(&::zip_source_free) source_free = nullptr;
  decltype(&::zip_source_keep) source_keep = nullptr;
  decltype(&::zip_discard) discard = nullptr;
  decltype(&::zip_source_buffer) source_buffer = nullptr;
  decltype(&::zip_strerror) strerror = nullptr;
  decltype(&::zip_file_add) file_add = nullptr;
  decltype(&::zip_file_set_mtime) file_set_mtime = nullptr;
  decltype(&::zip_set_file_compression) set_file_compression = nullptr;
  decltype(&::zip_close) close = nullptr;
  decltype(&::zip_stat_init) stat_init = nullptr;
  decltype(&::zip_source_stat) source_stat = nullptr;
  decltype(&::zip_source_open) source_open = nullptr;
  decltype(&::zip_source_read) source_read = nullptr;
  decltype(&::zip_source_close) source_close = nullptr;
  std::string fault;  // why the library cannot be used, "" when it can
};

template <typename F>
bool Find(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(::dlsym(lib, name));
  return f != nullptr;
}

// The library, loaded once (it stays loaded until the program ends).
const ZipLibrary& Zip() {
  static const ZipLibrary z = [] {
    ZipLibrary l;
    void* lib = ::dlopen(KELMO_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      const char* why = ::dlerror();
      l.fault = std::string(KELMO_LIBZIP_SONAME) + ": " + (why != nullptr ? why : "cannot be loaded");
      return l;
    }
    const bool all = Find(lib, "zip_error_init", l.error_init) && Find(lib, "zip_error_fini", l.error_fini) &&
                     Find(lib, "zip_error_strerror", l.error_strerror) &&
                     Find(lib, "zip_source_buffer_create", l.source_buffer_create) &&
                     Find(lib, "zip_open_from_source", l.open_from_source) &&
                     Find(lib, "zip_source_free", l.source_free) && Find(lib, "zip_source_keep", l.source_keep) &&
                     Find(lib, "zip_discard", l.discard) && Find(lib, "zip_source_buffer", l.source_buffer) &&
                     Find(lib, "zip_strerror", l.strerror) && Find(lib, "zip_file_add", l.file_add) &&
                     Find(lib, "zip_file_set_mtime", l.file_set_mtime) &&
                     Find(lib, "zip_set_file_compression", l.set_file_compression) &&
                     Find(lib, "zip_close", l.close) && Find(lib, "zip_stat_init", l.stat_init) &&
                     Find(lib, "zip_source_stat", l.source_stat) && Find(lib, "zip_source_open", l.source_open) &&
                     Find(lib, "zip_source_read", l.source_read) && Find(lib, "zip_source_close", l.source_close);
    if (!all) l.fault = std::string(KELMO_LIBZIP_SONAME) + ": a function of libzip is missing";
    return l;
  }();
  return z;
}

}  // namespace

std::string CamZip(const std::vector<std::string>& names, const std::vector<std::string>& contents, std::time_t date,
                   std::string& out) {
  const ZipLibrary& zl = Zip();
  if (!zl.fault.empty()) return "zip: " + zl.fault;
  zip_error_t error;
  zl.error_init(&error);
  zip_source_t* src = zl.source_buffer_create(nullptr, 0, 0, &error);
  if (src == nullptr) {
    std::string why = zl.error_strerror(&error);
    zl.error_fini(&error);
    return "zip: " + why;
  }
  zip_t* z = zl.open_from_source(src, ZIP_TRUNCATE, &error);
  if (z == nullptr) {
    std::string why = zl.error_strerror(&error);
    zl.source_free(src);
    zl.error_fini(&error);
    return "zip: " + why;
  }
  zl.error_fini(&error);
  zl.source_keep(src);  // the archive's bytes are read from it after zip_close
  auto fail = [&](const std::string& why) {
    zl.discard(z);
    zl.source_free(src);
    return "zip: " + why;
  };
  for (size_t i = 0; i < names.size() && i < contents.size(); ++i) {
    zip_source_t* f = zl.source_buffer(z, contents[i].data(), contents[i].size(), 0);
    if (f == nullptr) return fail(zl.strerror(z));
    const zip_int64_t at = zl.file_add(z, names[i].c_str(), f, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (at < 0) {
      zl.source_free(f);
      return fail(zl.strerror(z));
    }
    if (zl.file_set_mtime(z, static_cast<zip_uint64_t>(at), date, 0) != 0) return fail(zl.strerror(z));
    // Deflate at its fastest level: the texts still shrink to a fifth, in a fraction of the time.
    if (zl.set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 1) != 0) return fail(zl.strerror(z));
  }
  if (zl.close(z) != 0) {
    const std::string why = zl.strerror(z);
    zl.discard(z);
    zl.source_free(src);
    return "zip: " + why;
  }
  zip_stat_t st;
  zl.stat_init(&st);
  if (zl.source_stat(src, &st) != 0 || zl.source_open(src) != 0) {
    zl.source_free(src);
    return "zip: the archive cannot be read back";
  }
  out.assign(static_cast<size_t>(st.size), '\0');
  const zip_int64_t got = out.empty() ? 0 : zl.source_read(src, out.data(), st.size);
  zl.source_close(src);
  zl.source_free(src);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return "zip: the archive cannot be read back";
  return "";
}
