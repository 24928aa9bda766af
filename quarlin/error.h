#pragma once
// The error message table: the English text for every exit code 0..255.
#include <string>

std::string ErrMsg(int n);
