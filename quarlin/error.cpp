// The error message table: exit code -> English text for the shutdown report.
#include "quarlin/quarlin.h"

#include <cstdio>

namespace {

// Turns an exit code into one line of English text. ErrMsg reduces the code to 0..255 and picks a
// group by range, then Group searches that group's table and puts the heading before the text.
// Codes between the groups, and codes a table lacks, still give a line, with the number in it. The
// tables are constant, so calls share no changing state.
struct Entry {
  int code;
  const char* text;
};

constexpr Entry kDos[] = {
    {1, "Invalid function number"},  {2, "File not found"},
    {3, "Path not found"},           {4, "Too many files"},
    {5, "File access denied"},       {6, "Invalid file handle"},
    {12, "Invalid file access code"}, {15, "Invalid drive number"},
    {16, "Cannot remove current directory"}, {17, "Cannot rename across drivers"},
    {18, "No more files"},
};
constexpr Entry kIo[] = {
    {100, "Disk read error"},
    {101, "Disk write error. Maybe, no free space"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
};
constexpr Entry kCritical[] = {
    {150, "Disk is write protected"},   {151, "Unknown unit"},
    {152, "Drive not ready"},           {153, "Unknown command"},
    {154, "CRC error in data"},         {155, "Bad drive reguest structure length"},
    {156, "Disk seek error"},           {157, "Unknown media type"},
    {158, "Sector not found"},          {159, "Printer out of paper"},
    {160, "Device write fault"},        {161, "Device read fault"},
    {162, "Hardware failure"},
};
constexpr Entry kFatal[] = {
    {200, "Divizion by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point operation"},
    {206, "Floatiog point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Objects error"},
    {211, "Objects error"},
    {212, "Objects error"},
    {213, "Objects error"},
    {214, "Objects error"},
    {215, "Arithmetic overflow"},
    {216, "General protection fault"},
};

// N is deduced from the table, so a row can be added with no count to update; the first matching
// row wins, whatever the order.
template <size_t N>
std::string Group(const char* heading, const Entry (&table)[N], int n, const std::string& c) {
  for (const Entry& e : table) {
    if (e.code == n) return std::string(heading) + e.text;
  }
  // Code 7 has no row in kDos and ends here as "DOS error: unknown #   7", padded by c.
  return std::string(heading) + "unknown # " + c;
}

}  // namespace

std::string ErrMsg(int code) {
  // Keeps the low eight bits: 256 becomes 0 and reads as a normal end, -1 becomes 255.
  const int n = static_cast<unsigned char>(code);
  char c[8];
  std::snprintf(c, sizeof c, "%3d", n);
  if (n == 0) return "Your program correct halted";
  // The tests run upwards, so each needs only its upper bound; a kDos row above 79 would never be
  // reached.
  if (n <= 79) return Group("DOS error: ", kDos, n, c);
  if (n <= 99) return std::string("Unknow # ") + c;
  if (n <= 139) return Group("I/O error: ", kIo, n, c);
  if (n <= 149) return std::string("Unknow # ") + c;
  if (n <= 199) return Group("Crytical system error: ", kCritical, n, c);
  if (n <= 239) return Group("Fatal program error: ", kFatal, n, c);
  return std::string("Unknow # ") + c;
}
