#pragma once

// The defaults of settings that more than one place reads, each given here once: what a value
// missing from its store stands for.
namespace Setting::Defaults {

// The main store's [Direct3D] "HighDpiMode": 0 keeps style.conf's sizes, any other number scales
// them for the system DPI.
inline constexpr int highDpiMode = 1;

// style.conf [Font] "DefaultFamily" and "Footer" (the size of the main window's footer text).
inline constexpr const wchar_t* defaultFamily = L"Yu Gothic UI";
inline constexpr float footerFontSize = 12.0f;

// The main store's [Setting] slider options: "SliderMoveMode" (0 a fixed step, 1 the range over
// the screen's width, any other the range over the slider's), "SliderMoveRatio" (percent) and
// "SliderDirectMove" (a press moves the value to the pointer).
inline constexpr int sliderMoveMode = 1;
inline constexpr int sliderMoveRatio = 100;
inline constexpr int sliderDirectMove = 0;

} // namespace Setting::Defaults
