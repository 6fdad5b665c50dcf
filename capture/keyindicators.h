#pragma once

// The keyboard's Caps Lock and Num Lock lights, from the X server's XKB
// indicators; unknown (both false, known false) without an X11 display.
struct KeyIndicators {
    bool known = false;
    bool caps = false;
    bool num = false;
};

[[nodiscard]] KeyIndicators readKeyIndicators();
