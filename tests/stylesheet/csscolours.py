#!/usr/bin/python3
"""Prints colour texts of a style sheet and the colour a CSS parser of its own
(tinycss2's CSS Color Level 3 reader) says each names: one line per text, the
text, a TAB, and "R G B" (0 to 255) or "-" for a text that names no colour of its
own (not a colour, "transparent", "currentColor").

The texts are every colour keyword tinycss2 knows, in lower, upper and mixed case,
and hexadecimal forms, with and without the "#" and of every length.

Usage: csscolours.py"""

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

for text in texts:
    colour = color3.parse_color(text)
    if colour is None or colour == "currentColor" or colour.alpha == 0:
        print(text + "\t-")
    else:
        print("%s\t%d %d %d" % (text, round(colour.red * 255), round(colour.green * 255), round(colour.blue * 255)))
