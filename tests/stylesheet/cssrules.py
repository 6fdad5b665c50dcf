#!/usr/bin/python3
"""Prints the rules of a style sheet as a CSS parser (tinycss2) reads them, one
line per rule and per declaration, in order, each line led by the path of its
rule, so that two sheets can be compared line by line.

White space only counts where it parts two tokens: runs of it are one blank,
none is kept at either end of a list or beside a comma, and comments are left
out. So layout (line ends, indenting, "a,b" or "a, b") does not differ, while a
selector, a value or a declaration that changed, went or came does.

With --comments, the comments between the sheet's rules are lines too ("comment"
and its words), in their places, so that a comment that moved or went shows.

Usage: cssrules.py [--comments] FILE (read as UTF-8)."""

import sys

import tinycss2

# At-rules whose block holds rules rather than declarations.
RULE_BLOCKS = {"media", "supports", "layer", "container", "document", "-moz-document", "scope",
               "starting-style", "keyframes", "-webkit-keyframes", "-moz-keyframes", "-o-keyframes"}


def text(values):
    out = []
    for v in values:
        if v.type == "comment":
            continue
        if v.type == "whitespace":
            if out and out[-1] != " " and out[-1] != ",":
                out.append(" ")
            continue
        if v.type == "literal" and v.value == "," and out and out[-1] == " ":
            out.pop()
        if v.type == "function":
            out.append(v.lower_name + "(" + text(v.arguments) + ")")
        elif v.type in ("() block", "[] block", "{} block"):
            out.append(v.type[0] + text(v.content) + v.type[1])
        else:
            out.append(v.serialize())
    while out and out[-1] == " ":
        out.pop()
    return "\x1f".join(out)  # a token boundary: "1px2px" is not "1px 2px" less a blank


def declarations(path, content, lines):
    for d in tinycss2.parse_declaration_list(content, skip_comments=True, skip_whitespace=True):
        if d.type == "declaration":
            lines.append(f"{path}  {d.lower_name}: {text(d.value)}{' !important' if d.important else ''}")
        else:
            rules(path, [d], lines)


def rules(path, nodes, lines):
    for i, node in enumerate(nodes):
        here = f"{path}/{i}"
        if node.type == "qualified-rule":
            lines.append(f"{here} rule {text(node.prelude)}")
            declarations(here, node.content, lines)
        elif node.type == "at-rule":
            lines.append(f"{here} @{node.lower_at_keyword} {text(node.prelude)}"
                         + (" ;" if node.content is None else ""))
            if node.content is None:
                continue
            if node.lower_at_keyword in RULE_BLOCKS:
                rules(here, tinycss2.parse_rule_list(node.content, skip_comments=True, skip_whitespace=True), lines)
            else:
                declarations(here, node.content, lines)
        elif node.type == "comment":
            lines.append(f"{here} comment {' '.join(node.value.split())}")
        elif node.type == "error":
            lines.append(f"{here} error {node.kind}")


def main():
    comments = sys.argv[1] == "--comments"
    with open(sys.argv[-1], encoding="utf-8") as f:
        sheet = f.read()
    lines = []
    rules("", tinycss2.parse_stylesheet(sheet, skip_comments=not comments, skip_whitespace=True), lines)
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
