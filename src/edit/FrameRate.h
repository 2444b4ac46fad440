#pragma once

#include <string>
#include <utility>
#include <vector>

// Frame-rate and list texts of the scene dialog, the scene information and the project file.
namespace Edit {

// The decimal rate system.conf [FrameRate] gives the pair ("29.97=30000/1001"), else rate / scale.
double frameRateToDouble(int rate, int scale);
// The [FrameRate] pair of that exact decimal, else value x 1000000 / 1000000 reduced by tens.
std::pair<int, int> doubleToFrameRate(double value);

// A comma list of decimal ints, up to the first item that does not read.
std::vector<int> stringToIntList(const std::wstring& text);
std::wstring intListToString(const std::vector<int>& list);

} // namespace Edit
