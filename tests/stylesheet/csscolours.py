#!/usr/bin/python3
"""Prints colour texts of a style sheet and the colour a CSS parser of its own
(tinycss2's CSS Color Level 3 reader) says each names: one line per text, the
text, a TAB, and "R G B" (0 to 255) or "-" for a text that names no colour of its
own (not a colour, "transparent", "currentColor").

The texts are every colour keyword tinycss2 knows, in lower, upper and mixed case,
hexadecimal forms, with and without the "#" and of every length, and rgb(), rgba(),
hsl() and hsla() calls, well and badly formed. A channel outside the screen's range
is clipped to it (as CSS asks; tinycss2 gives it as it is) and a half rounded up.

Usage: csscolours.py"""

import math
import random

from tinycss2 import color3

texts = []
for name in sorted(color3._COLOR_KEYWORDS):
    texts += [name, name.upper(), name[:1].upper() + name[1:]]
random.seed(7)
for length in range(0, 10):
    for _ in range(4):
        digits = "".join(random.choice("0123456789abcdefABCDEF") for _ in range(length))
        texts.append("#" + digits)
texts += ["#000000", "#000", "#FFFFFF", "#fff", "#00ff00", "#12345g", "#ggg", "#", "", "inherit",
          "none", "currentColor", "transparent", "redd", "darkgrey1"]
# Calls of CSS Color Level 3, random ones and by hand: integers, percentages, opacities,
# any case and spacing, comments, channels out of range, hues past a turn.
for _ in range(40):
    texts.append("rgb(%d, %d, %d)" % tuple(random.randint(0, 255) for _ in range(3)))
    texts.append("rgb(%d%%,%d%%,%d%%)" % tuple(random.randint(0, 100) for _ in range(3)))
    texts.append("rgba(%d, %d, %d, %s)" % (random.randint(0, 255), random.randint(0, 255), random.randint(0, 255),
                                          random.choice(["0.5", "1", ".25", "0.999"])))
    texts.append("hsl(%d, %d%%, %d%%)" % (random.randint(-400, 800), random.randint(0, 100), random.randint(0, 100)))
    texts.append("hsla(%d,%d%%,%d%%,%s)" % (random.randint(0, 360), random.randint(0, 100), random.randint(0, 100),
                                           random.choice(["0.3", "1", "2"])))
texts += ["RGB(255, 0, 0)", "Rgba(0,128,0,.5)", "HSL(240, 100%, 50%)", "hsla(120, 100%, 25%, 1)",
          "rgb( 12 , 34 , 56 )", "rgb(1,/* g */2,3)", "rgb(300, -20, 128)", "rgb(150%, -5%, 50.5%)",
          "rgb(+7, 8, 9)", "rgb(10%, 20%, 30%)", "rgb(1e1%, 2%, 3%)", "hsl(120, 100%, 150%)", "hsl(-120, 50%, 50%)",
          "hsl(0, 0%, 40%)", "rgba(255, 0, 0, 0)", "hsla(0, 100%, 50%, 0)", "rgba(9, 9, 9, -1)",
          "rgb(255, 0, 0)", "rgb(10%, 20, 30)", "rgb(1.5, 2, 3)", "rgb(1e1, 2, 3)", "rgb(1, 2)",
          "rgb(1, 2, 3, 0.5)", "rgba(1, 2, 3)", "rgba(1, 2, 3, 50%)", "rgb(1 2 3)", "rgb(1, 2,, 3)", "rgb()",
          "hsl(120deg, 50%, 50%)", "hsl(120.5, 50%, 50%)", "hsl(120, 50, 50)", "hsl(50%, 50%, 50%)",
          "hsla(120, 50%, 50%)", "rgbb(1, 2, 3)", "rgb (1, 2, 3)", "url(red)", "rgb(a, b, c)"]

for text in texts:
    colour = color3.parse_color(text)
    if colour is None or colour == "currentColor" or colour.alpha == 0:
        print(text + "\t-")
    else:
        print("%s\t%d %d %d" % ((text,) + tuple(math.floor(min(1, max(0, c)) * 255 + 0.5) for c in colour[:3])))
