// The set of files as one zip archive, made in memory with libzip.
#include <zip.h>

#include <ctime>
#include <string>
#include <vector>

#include "cam/cam.h"

std::string CamZip(const std::vector<std::string>& names, const std::vector<std::string>& contents, std::time_t date,
                   std::string& out) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (src == nullptr) {
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return "zip: " + why;
  }
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  if (z == nullptr) {
    std::string why = zip_error_strerror(&error);
    zip_source_free(src);
    zip_error_fini(&error);
    return "zip: " + why;
  }
  zip_error_fini(&error);
  zip_source_keep(src);  // the archive's bytes are read from it after zip_close
  auto fail = [&](const std::string& why) {
    zip_discard(z);
    zip_source_free(src);
    return "zip: " + why;
  };
  for (size_t i = 0; i < names.size() && i < contents.size(); ++i) {
    zip_source_t* f = zip_source_buffer(z, contents[i].data(), contents[i].size(), 0);
    if (f == nullptr) return fail(zip_strerror(z));
    const zip_int64_t at = zip_file_add(z, names[i].c_str(), f, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (at < 0) {
      zip_source_free(f);
      return fail(zip_strerror(z));
    }
    if (zip_file_set_mtime(z, static_cast<zip_uint64_t>(at), date, 0) != 0) return fail(zip_strerror(z));
    // Deflate at its fastest level: the texts still shrink to a fifth, in a fraction of the time.
    if (zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 1) != 0) return fail(zip_strerror(z));
  }
  if (zip_close(z) != 0) {
    const std::string why = zip_strerror(z);
    zip_discard(z);
    zip_source_free(src);
    return "zip: " + why;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(src, &st) != 0 || zip_source_open(src) != 0) {
    zip_source_free(src);
    return "zip: the archive cannot be read back";
  }
  out.assign(static_cast<size_t>(st.size), '\0');
  const zip_int64_t got = out.empty() ? 0 : zip_source_read(src, out.data(), st.size);
  zip_source_close(src);
  zip_source_free(src);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return "zip: the archive cannot be read back";
  return "";
}
