#pragma once

#include "XSupport.h"

namespace editor_on_screen
{
inline bool isLight(unsigned long rgb)
{
    return ((rgb >> 16) & 0xff) > 0xa0 && ((rgb >> 8) & 0xff) > 0xa0 && (rgb & 0xff) > 0xa0;
}
inline bool isDark(unsigned long rgb)
{
    return ((rgb >> 16) & 0xff) < 0x50 && ((rgb >> 8) & 0xff) < 0x50 && (rgb & 0xff) < 0x50;
}
} // namespace editor_on_screen

// Whether Torvex's editor shows inside a host's window: a window of the editor's size lies in it, with
// the light nameplate under the title and the dark plates of the page where the editor draws them,
// so the plug-in's own drawing (with its images) has reached the screen.
inline bool showsTorvexEditor(xtest::Connection& x, unsigned long hostWindow)
{
    using namespace editor_on_screen;
    for (const auto& w : x.descendants(hostWindow))
        if (w.viewable && w.width == 1175 && w.height == 730)
        {
            const auto plate = x.pixelAt(w.id, 510, 40), page = x.pixelAt(w.id, 200, 600);
            if (plate && page && isLight(*plate) && isDark(*page))
                return true;
        }
    return false;
}
