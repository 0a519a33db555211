#pragma once

#include <QtGlobal>

// The colours the settings window shows, as 0xRRGGBB, so that the core can name them without the
// GUI library.
namespace rm {

using TRgb = quint32;

inline constexpr TRgb clAqua = 0x00FFFF;
inline constexpr TRgb clFuchsia = 0xFF00FF;
inline constexpr TRgb clGreen = 0x008000;
inline constexpr TRgb clRed = 0xFF0000;
inline constexpr TRgb clYellow = 0xFFFF00;
inline constexpr TRgb clBlue = 0x0000FF;
inline constexpr TRgb clWhite = 0xFFFFFF;
inline constexpr TRgb clBlack = 0x000000;
inline constexpr TRgb clLime = 0x00FF00;
inline constexpr TRgb clSilver = 0xC0C0C0;
// Status log rows and inactive channels.
inline constexpr TRgb clLightRed = 0xFF8080;
inline constexpr TRgb clLightOrange = 0xFFCDB0;

} // namespace rm
