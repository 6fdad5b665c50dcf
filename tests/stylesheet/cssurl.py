#!/usr/bin/python3
"""Prints the address each declaration of PROPERTY in a style sheet names, as a CSS
parser of its own (tinycss2) reads it: one line per declaration, the address of its
one url() (unquoted or a string), or "not one url: " and the value as read when the
value is anything else (a url() that a blank or a parenthesis broke, for one).

Usage: cssurl.py FILE PROPERTY (FILE read as UTF-8)."""

import sys

import tinycss2

with open(sys.argv[1], encoding="utf-8") as f:
    sheet = f.read()
for rule in tinycss2.parse_stylesheet(sheet, skip_whitespace=True, skip_comments=True):
    if rule.type != "qualified-rule":
        continue
    for d in tinycss2.parse_declaration_list(rule.content, skip_whitespace=True, skip_comments=True):
        if d.type != "declaration" or d.lower_name != sys.argv[2]:
            continue
        values = [v for v in d.value if v.type not in ("whitespace", "comment")]
        v = values[0] if len(values) == 1 else None
        if v is not None and v.type == "url":
            print(v.value)
        elif (v is not None and v.type == "function" and v.lower_name == "url" and len(v.arguments) == 1
              and v.arguments[0].type == "string"):
            print(v.arguments[0].value)
        else:
            print("not one url: " + tinycss2.serialize(d.value))
