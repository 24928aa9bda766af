// prn2png JOB PNG: shows a printer job of the editor (an unencoded HP PCL raster job) as a picture.
//
// The job is read as the editor writes it: PCL escape sequences up to the start of raster graphics
// (ESC * r # A), then nothing but raster rows (ESC * b # W and # data bytes) up to the end of
// raster graphics (ESC * r B, ESC * r C or both combined), then optionally form feed, CR, LF and a
// printer reset (ESC E). The picture is a 1-bit grey PNG at 300 dots per inch, one dot a pixel, a
// set bit black; it is as wide as the longest row (8 dots a byte) and has one line per row, shorter
// rows are padded with white.
//
// Anything else is a malformed job: a message naming the byte offset goes to standard error, no
// picture is written and the exit code is 1 (2 for a wrong command line). --help and --version
// answer on standard output.
#include <getopt.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/random.h>

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr size_t kMaxRowBytes = size_t{1} << 20;
// The largest job read (a board of about 4 m square at 300 dots per inch) and the most raster rows
// a picture may have: anything larger is refused before it is held in memory.
constexpr size_t kMaxJobBytes = size_t{256} << 20;
constexpr size_t kMaxRows = size_t{64} << 20;
constexpr png_uint_32 kDotsPerMetre = 11811;  // 300 dpi

struct Malformed {
  size_t offset;
  std::string what;
};

struct Row {
  size_t at, n;  // data bytes in the job
};

// One parameter of an escape sequence: its value text and its parameter character.
struct Param {
  std::string value;
  char ch;
};
// A parsed escape sequence starting at `at`: ESC, the parameterized and group characters, and
// its parameters (a lowercase parameter character chains the next one, an uppercase one ends).
// A two-character sequence (ESC E ...) has no group and a single parameter-less entry.
struct Escape {
  size_t at = 0, end = 0;
  char par = 0, group = 0;
  std::vector<Param> params;
};

std::string Shown(const std::vector<uint8_t>& job, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < job.size() && i < from + 24; ++i) {
    const uint8_t c = job[i];
    if (c == ESC) {
      s += "ESC ";
    } else if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", c);
      s += buf;
    }
  }
  return s;
}

std::string Hex(uint8_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

Escape ParseEscape(const std::vector<uint8_t>& job, size_t at) {
  Escape e;
  e.at = at;
  size_t i = at + 1;
  auto more = [&](const char* what) {
    if (i >= job.size()) throw Malformed{at, std::string("escape sequence cut short ") + what};
  };
  more("after ESC");
  const uint8_t c1 = job[i];
  if (c1 >= 0x30 && c1 <= 0x7E) {  // two-character sequence
    e.par = static_cast<char>(c1);
    e.end = i + 1;
    return e;
  }
  if (c1 < 0x21 || c1 > 0x2F) throw Malformed{at, "not an escape sequence: ESC " + Hex(c1)};
  e.par = static_cast<char>(c1);
  ++i;
  more("before its group character");
  const uint8_t c2 = job[i];
  if (c2 < 0x60 || c2 > 0x7E) {
    throw Malformed{at, "escape sequence without a group character: " + Shown(job, at, i + 1)};
  }
  e.group = static_cast<char>(c2);
  ++i;
  for (;;) {
    Param p;
    more("inside its parameters");
    if (job[i] == '+' || job[i] == '-') p.value += static_cast<char>(job[i++]);
    while (i < job.size() && ((job[i] >= '0' && job[i] <= '9') || job[i] == '.')) {
      p.value += static_cast<char>(job[i++]);
    }
    more("inside its parameters");
    const uint8_t c = job[i++];
    if (c >= 0x60 && c <= 0x7E) {
      p.ch = static_cast<char>(c - 0x20);
      e.params.push_back(p);
      continue;
    }
    if (c >= 0x40 && c <= 0x5E) {
      p.ch = static_cast<char>(c);
      e.params.push_back(p);
      e.end = i;
      return e;
    }
    throw Malformed{at, "malformed escape sequence: " + Shown(job, at, i)};
  }
}

bool IsCount(const std::string& v) {
  if (v.empty() || v.size() > 9) return false;
  for (const char c : v) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A raster row whose count is larger than its data takes in the escape sequence that follows
// it: when what follows the row cannot be read, an ESC * b or ESC * r among its last data bytes
// shows the row cut short, and the fault is the row's own (at `at`, its data from `data`).
void ShortRowCheck(const std::vector<uint8_t>& job, size_t at, const Row& r) {
  const size_t from = r.n > 24 ? r.at + r.n - 24 : r.at;
  for (size_t p = r.at + r.n; p-- > from;) {
    if (job[p] == ESC && p + 2 < job.size() && job[p + 1] == '*' &&
        (job[p + 2] == 'b' || job[p + 2] == 'r')) {
      throw Malformed{at, "raster row of " + std::to_string(r.n) + " bytes cut short: only " +
                              std::to_string(p - r.at) +
                              " data bytes before the escape sequence at offset " +
                              std::to_string(p)};
    }
  }
}

// Finds the raster rows of the job.
std::vector<Row> ParseJob(const std::vector<uint8_t>& job) {
  std::vector<Row> rows;
  size_t i = 0;
  // Before the raster: any well-formed escape sequences.
  for (bool started = false; !started;) {
    if (i >= job.size()) {
      throw Malformed{i, "the job ends before raster graphics start (ESC *r#A)"};
    }
    if (job[i] != ESC) {
      throw Malformed{i, "unexpected byte " + Hex(job[i]) + " before raster graphics start"};
    }
    const Escape e = ParseEscape(job, i);
    if (e.par == '*' && e.group == 'b') {
      for (const Param& p : e.params) {
        if (p.ch == 'M' && !(p.value.empty() || p.value == "0" || p.value == "+0")) {
          throw Malformed{i, "raster compression method " + p.value + " is not supported"};
        }
        if (p.ch == 'W') throw Malformed{i, "raster row before raster graphics start"};
      }
    }
    if (e.par == '*' && e.group == 'r') {
      for (const Param& p : e.params) started = started || p.ch == 'A';
    }
    i = e.end;
  }
  // The raster: rows up to the end sequence.
  size_t rowAt = 0;  // the escape sequence of the last row read
  for (;;) {
    if ((i >= job.size() || job[i] != ESC) && !rows.empty()) ShortRowCheck(job, rowAt, rows.back());
    if (i >= job.size()) {
      throw Malformed{i, "the job ends inside raster graphics (no ESC *rB / ESC *rC)"};
    }
    if (job[i] != ESC) {
      throw Malformed{i, "unexpected byte " + Hex(job[i]) + " in raster graphics"};
    }
    const size_t at = i;
    if (i + 2 < job.size() && job[i + 1] == '*' && job[i + 2] == 'b') {
      // ESC * b <count> W <data>
      size_t k = i + 3;
      std::string count;
      while (k < job.size() && job[k] >= '0' && job[k] <= '9' && count.size() < 10) {
        count += static_cast<char>(job[k++]);
      }
      if (k >= job.size()) throw Malformed{at, "raster row cut short in its escape sequence"};
      if (job[k] != 'W' || !IsCount(count)) {
        throw Malformed{at, "unknown escape sequence in raster graphics: " +
                                Shown(job, at, k + 1)};
      }
      const size_t n = std::stoul(count);
      if (n > kMaxRowBytes) throw Malformed{at, "raster row of " + count + " bytes is too long"};
      const size_t data = k + 1;
      if (job.size() - data < n) {
        throw Malformed{at, "raster row of " + count + " bytes cut short: only " +
                                std::to_string(job.size() - data) + " data bytes follow"};
      }
      if (rows.size() >= kMaxRows)
        throw Malformed{at, "more than " + std::to_string(kMaxRows) + " raster rows"};
      rows.push_back(Row{data, n});
      rowAt = at;
      i = data + n;
      continue;
    }
    const Escape e = ParseEscape(job, i);
    bool isEnd = e.par == '*' && e.group == 'r';
    for (const Param& p : e.params) {
      isEnd = isEnd && p.value.empty() && (p.ch == 'B' || p.ch == 'C');
    }
    if (!isEnd) {
      throw Malformed{at, "unknown escape sequence in raster graphics: " +
                              Shown(job, at, e.end)};
    }
    i = e.end;
    break;
  }
  // After the raster: page and line ends and a printer reset.
  while (i < job.size()) {
    const uint8_t c = job[i];
    if (c == 0x0C || c == 0x0D || c == 0x0A) {
      ++i;
    } else if (c == ESC && i + 1 < job.size() && job[i + 1] == 'E') {
      i += 2;
    } else {
      throw Malformed{i, "unexpected byte " + Hex(c) + " after the end of raster graphics"};
    }
  }
  return rows;
}

// Writes the picture; the rows are inverted (PNG grey: 0 is black). Returns an error text or "".
// No C++ object lives across the libpng calls, which report errors by longjmp.
const char* WritePng(int fd, const uint8_t* pixels, size_t stride, png_uint_32 w,
                     png_uint_32 h) {
  FILE* f = fdopen(fd, "wb");
  if (f == nullptr) {
    ::close(fd);
    return std::strerror(errno);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return "out of memory";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return "cannot write the PNG";
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, kDotsPerMetre, kDotsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < h; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) return std::strerror(errno);
  return "";
}

// A name of this run's own beside the output: the process and 48 random bits.
std::string UniqueToken() {
  uint8_t r[6] = {};
  if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
    for (int k = 0; k < 6; ++k) r[k] = static_cast<uint8_t>(std::rand());
  static const char kHex[] = "0123456789abcdef";
  std::string t = std::to_string(static_cast<long>(::getpid())) + "-";
  for (const uint8_t b : r) {
    t += kHex[b >> 4];
    t += kHex[b & 15];
  }
  return t;
}

int Fail(const std::string& msg) {
  std::fprintf(stderr, "prn2png: %s\n", msg.c_str());
  return 1;
}

#ifndef KELMO_VERSION
#define KELMO_VERSION "0"
#endif

int UsageError(const std::string& what) {
  std::fprintf(stderr, "prn2png: %s; usage: prn2png [OPTION]... JOB PNG\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  static const option kLong[] = {{"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, 'V'},
                                 {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, "hV", kLong, nullptr)) != -1;) {
    if (c == 'h') {
      std::printf(
          "Usage: prn2png [OPTION]... JOB PNG\n"
          "Turn the editor's print job JOB (an HP PCL raster job at 300 dpi, such as lp.prn)\n"
          "into the 1-bit PNG picture PNG, one printer dot a pixel, black where a dot is put.\n"
          "A job that cannot be read is reported with the byte offset of the fault (exit 1).\n"
          "\n"
          "  -h, --help     show this help and exit\n"
          "  -V, --version  show the program's name and version and exit\n");
      return 0;
    }
    if (c == 'V') {
      std::printf("prn2png %s\n", KELMO_VERSION);
      return 0;
    }
    const std::string last = optind > 1 ? argv[optind - 1] : "";
    // A long option has been stepped over; a short one may sit inside a cluster (-ax).
    const std::string word =
        last.starts_with("--") ? last : std::string("-") + static_cast<char>(optopt);
    return UsageError("unknown option '" + word + "'");
  }
  if (argc - optind != 2) return UsageError("needs two files: JOB PNG");
  argv += optind - 1;  // argv[1] and argv[2] are the two files
  const std::string jobPath = argv[1];
  std::vector<uint8_t> job;
  {
    FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) return Fail(jobPath + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) > kMaxJobBytes) {
      std::fclose(f);
      return Fail(jobPath + ": the job is larger than " + std::to_string(kMaxJobBytes >> 20) +
                  " MB; not read");
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
      if (job.size() + n > kMaxJobBytes) {  // a pipe or a device without end
        std::fclose(f);
        return Fail(jobPath + ": the job is larger than " + std::to_string(kMaxJobBytes >> 20) +
                    " MB; not read");
      }
      job.insert(job.end(), buf, buf + n);
    }
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return Fail(jobPath + ": read error");
  }
  std::vector<Row> rows;
  try {
    rows = ParseJob(job);
  } catch (const Malformed& m) {
    return Fail(jobPath + ": offset " + std::to_string(m.offset) + ": " + m.what);
  }
  size_t stride = 0;
  for (const Row& r : rows) stride = std::max(stride, r.n);
  if (rows.empty() || stride == 0) {
    return Fail(jobPath + ": the job holds no raster dots; no picture written");
  }
  if (rows.size() > 0x7FFFFFFF || stride * 8 > 0x7FFFFFFF) {
    return Fail(jobPath + ": the picture is too large for a PNG");
  }
  std::vector<uint8_t> pixels(rows.size() * stride, 0xFF);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t k = 0; k < rows[y].n; ++k) {
      pixels[y * stride + k] = static_cast<uint8_t>(~job[rows[y].at + k]);
    }
  }
  // Written beside the old picture and renamed over it once whole: a failure (a full disk) leaves
  // the old one as it was and no cut PNG. A link under the name is replaced, not followed.
  const std::string out = argv[2];
  std::string temp;
  int fd = -1;
  for (int tries = 0; tries < 100 && fd < 0; ++tries) {
    temp = out + ".tmp~" + UniqueToken();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail(out + ": " + std::strerror(errno));
  struct stat old {};
  if (::lstat(out.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
  const char* err = WritePng(fd, pixels.data(), stride, static_cast<png_uint_32>(stride * 8),
                             static_cast<png_uint_32>(rows.size()));
  if (*err == 0 && ::rename(temp.c_str(), out.c_str()) != 0) err = std::strerror(errno);
  if (*err != 0) {
    (void)::unlink(temp.c_str());
    return Fail(out + ": " + err);
  }
  return 0;
}
