#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Places and sizes of the game's windows are measured in twips, 15 to the
// device-independent pixel; Qt's high-DPI scaling takes it from there.
namespace twips {

constexpr int perPixel = 15;

constexpr int px(int twips) { return twips / perPixel; }

inline QPoint point(int left, int top) { return {px(left), px(top)}; }
inline QSize size(int width, int height) { return {px(width), px(height)}; }
inline QRect rect(int left, int top, int width, int height)
{
    return {point(left, top), size(width, height)};
}

} // namespace twips
