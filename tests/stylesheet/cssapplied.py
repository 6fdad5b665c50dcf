#!/usr/bin/python3
"""Checks a style sheet the editor saved against the sheet it opened and what the
user did, as a CSS parser (tinycss2) reads both.

Usage: cssapplied.py ORIGINAL SAVED EXPECTATION.json

EXPECTATION holds
  "encoding": the charset both sheets are in (UTF-8 when not given);
  "order": the classes as the editor lists them now, each the number of a rule of
           ORIGINAL (counted as the editor lists them: a selector list "a, b" gives
           one class per selector, an at-rule with a block one class) or a string
           naming a class the user added;
  "names": the names the class list shows, in the same order;
  "edits": by class (its number or string, as text), the fields the user changed
           and the text each holds now;
  "stores": by class, for each field changed, the turn in which the change was
           stored (the class left, a class removed or added, a save): a later
           turn's value wins over an earlier one.

Prints one line per difference and nothing when
  - the names shown are the rules' selectors;
  - every rule listed is in SAVED, in that order, and no other;
  - in a rule with edits, each edited property is the value the rule applies (its
    declaration wins over every declaration that also sets it: a shorthand, a
    logical property), or is not declared at all when its field was emptied; every
    property not edited keeps its declarations, and the value the rule applies to
    it stays, unless it came from an edited shorthand; a shorthand given a value
    sets every property of it that was not given one (over the rule's own
    declarations of them);
  - every other rule keeps its declarations as they were;
  - every statement (@layer base;, @import ...) is kept, among the same rules;
  - SAVED is ORIGINAL, character for character, outside the rules the user edited or
    removed (from the first character of the rule to its "}", and the blanks and
    line end around it), and but for the rules added after the last rule's "}".
"""

import json
import re
import sys

import tinycss2

RULE_BLOCKS = {"media", "supports", "layer", "container", "document", "-moz-document", "scope",
               "starting-style", "keyframes", "-webkit-keyframes", "-moz-keyframes", "-o-keyframes"}

SIDES = {"top": "block-start", "bottom": "block-end", "left": "inline-start", "right": "inline-end"}


# The longhands each shorthand sets, as published from the CSS standards (MDN's
# data, Debian's node-mdn-data): a table kept apart from the editor's own, so that
# a shorthand the editor does not know is found, not copied. Its entries for the
# logical shorthands ("border-block" and the like) name physical properties, so
# those are made below from the sides instead.
MDN_PROPERTIES = "/usr/share/nodejs/mdn-data/css/properties.json"


def published_longhands():
    with open(MDN_PROPERTIES, encoding="utf-8") as f:
        properties = json.load(f)
    out = {}
    for name, data in properties.items():
        computed = data.get("computed")
        if isinstance(computed, list) and "-block" not in name and "-inline" not in name:
            out[name] = set(computed)
    return out


def covering():
    """By property: every property that also sets it, when declared later in the
    same rule (a left-to-right, horizontal page for the logical ones): each
    shorthand or logical property that sets every longhand it sets."""
    longhands = published_longhands()

    # The logical properties of a left-to-right, horizontal page, by the physical
    # ones they are there.
    logical = {}
    for side, flow in SIDES.items():
        axis = flow.split("-")[0]
        for box in ("margin", "padding"):
            logical[f"{box}-{flow}"] = {f"{box}-{side}"}
            logical.setdefault(f"{box}-{axis}", set()).add(f"{box}-{side}")
        logical[f"inset-{flow}"] = {side}
        logical.setdefault(f"inset-{axis}", set()).add(side)
        for part in ("color", "width", "style"):
            logical[f"border-{flow}-{part}"] = {f"border-{side}-{part}"}
            logical.setdefault(f"border-{axis}-{part}", set()).add(f"border-{side}-{part}")
        logical[f"border-{flow}"] = {f"border-{side}"}
        logical.setdefault(f"border-{axis}", set()).add(f"border-{side}")
    # The "-webkit-" names the web engine takes as logical properties, which sheets
    # still write after the standard ones as fallbacks.
    for side, flow in SIDES.items():
        old = {"block-start": "before", "block-end": "after", "inline-start": "start", "inline-end": "end"}[flow]
        for box in ("margin", "padding"):
            logical[f"-webkit-{box}-{old}"] = {f"{box}-{side}"}
        logical[f"-webkit-border-{old}"] = {f"border-{side}"}
        for part in ("color", "width", "style"):
            logical[f"-webkit-border-{old}-{part}"] = {f"border-{side}-{part}"}
    logical.update({"-webkit-logical-width": {"width"}, "-webkit-logical-height": {"height"}})
    logical.update({"inline-size": {"width"}, "block-size": {"height"},
                    "overflow-inline": {"overflow-x"}, "overflow-block": {"overflow-y"}})

    def leaves(name, seen=()):
        parts = longhands.get(name) or logical.get(name)
        if not parts or name in seen:
            return {name}
        out = set()
        for part in parts:
            out |= leaves(part, seen + (name,))
        return out

    names = set(longhands) | set(logical)
    for parts in list(longhands.values()) + list(logical.values()):
        names |= parts
    reach = {name: leaves(name) for name in names}
    out = {}
    for name, own in reach.items():
        setters = {other for other, theirs in reach.items() if other != name and own <= theirs}
        if setters:
            out[name] = setters
    return out


COVERING = covering()
IMPORTANT = re.compile(r"!\s*important\s*$", re.IGNORECASE)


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
    return "\x1f".join(out)


def value_text(source):
    return text(tinycss2.parse_component_value_list(source, skip_comments=True))


def split_selectors(prelude):
    pieces, current = [], []
    for token in prelude:
        if token.type == "literal" and token.value == ",":
            pieces.append(current)
            current = []
        else:
            current.append(token)
    pieces.append(current)
    return [text(p) for p in pieces]


def nested_text(content):
    lines = []
    for node in tinycss2.parse_rule_list(content, skip_comments=True, skip_whitespace=True):
        if node.type == "qualified-rule":
            lines.append(text(node.prelude) + "{")
            lines += [f"{d.lower_name}:{text(d.value)}{'!' if d.important else ''}"
                      for d in tinycss2.parse_declaration_list(node.content, True, True) if d.type == "declaration"]
            lines.append("}")
        else:
            lines.append(node.serialize())
    return "\n".join(lines)


def read(path, encoding="utf-8"):
    """The sheet's rules as the editor lists them, and its statements, each with
    the number of rules before it."""
    with open(path, encoding=encoding) as f:
        nodes = tinycss2.parse_stylesheet(f.read(), skip_comments=True, skip_whitespace=True)
    rules, statements = [], []
    for node in nodes:
        if node.type == "qualified-rule":
            decls = [(d.lower_name, text(d.value), d.important)
                     for d in tinycss2.parse_declaration_list(node.content, True, True) if d.type == "declaration"]
            for name in split_selectors(node.prelude):
                rules.append({"name": name, "decls": decls})
        elif node.type == "at-rule":
            name = value_text("@" + node.at_keyword + " " + tinycss2.serialize(node.prelude))
            if node.content is None:
                statements.append((name, len(rules)))
            elif node.lower_at_keyword in RULE_BLOCKS:
                rules.append({"name": name, "block": nested_text(node.content)})
            else:
                decls = [(d.lower_name, text(d.value), d.important)
                         for d in tinycss2.parse_declaration_list(node.content, True, True) if d.type == "declaration"]
                rules.append({"name": name, "decls": decls})
        else:
            statements.append(("error " + node.kind, len(rules)))
    return rules, statements


def winner(decls, prop):
    """The declaration that gives `prop` its value in a rule: the last important one
    of it and of everything that also sets it, else the last one."""
    setting = {prop} | COVERING.get(prop, set())
    if not prop.startswith("--"):
        setting.add("all")  # it sets every property but the custom ones (and the text's direction)
    found = [d for d in decls if d[0] in setting]
    important = [d for d in found if d[2]]
    return (important or found or [None])[-1]


def typed_value(typed):
    """A field's text as the value it gives and whether it is marked important
    (a value that ends in "!important", comments aside)."""
    typed = re.sub(r"/\*.*?(\*/|$)", " ", typed, flags=re.S)
    important = IMPORTANT.search(typed)
    return value_text(typed[:important.start()] if important else typed), bool(important)


def sources(edited, stores):
    """By property: the edited properties one of which the rule must apply to it
    (empty: not declared). The user's changes are stored in turns (leaving the
    class, removing or adding one, saving); a later turn's value wins over an
    earlier one. In one turn a field given a value applies it, and a shorthand
    given one applies it to every property it sets that the turn gave no value of
    its own (the nearest shorthand given one, where several set it: "border-top"
    over "border")."""
    out = {}
    for turn in sorted({stores.get(p, 0) for p in edited}):
        props = {p for p in edited if stores.get(p, 0) == turn}
        typed = {p for p in props if typed_value(edited[p])[0]}
        for p in props - typed:
            out[p] = set()
            for longhand in [l for l, given in out.items() if p in given]:
                del out[longhand]
        for p in typed:
            out[p] = {p}
        for longhand, setters in COVERING.items():
            given = typed & setters
            if longhand not in props and given:
                out[longhand] = {s for s in given if not any(s in COVERING.get(t, set()) for t in given)}
    return out


def check_edited(name, before, after, edits, stores, out):
    edited = {p.lower(): v for p, v in edits.items()}
    source = sources(edited, {p.lower(): n for p, n in stores.items()})
    for prop in edited:
        if source.get(prop, {prop}) not in ({prop}, set()):
            continue  # a later turn's shorthand gives it its value: checked below
        value, important = typed_value(edited[prop])
        if not value:
            if any(d[0] == prop for d in after):
                out.append(f"{name}: {prop} was emptied, yet is still declared: {after}")
            continue
        won = winner(after, prop)
        if won is None or won[0] != prop or won[1] != value or (important and not won[2]):
            out.append(f"{name}: {prop} typed as {edited[prop]!r}, but the rule applies {won} ({after})")
    for prop in {d[0] for d in before} | {d[0] for d in after}:
        if prop in edited:
            continue
        was = [d[1:] for d in before if d[0] == prop]
        now = [d[1:] for d in after if d[0] == prop]
        if was != now:
            out.append(f"{name}: {prop} was not edited, yet went from {was} to {now}")
    for prop in set(COVERING) | {d[0] for d in before}:
        given = source.get(prop, set())
        if given and given != {prop}:
            # Set by a shorthand the user gave a value, over the rule's own
            # declarations of it and the values typed in earlier turns.
            won = winner(after, prop)
            if won is None or won[0] not in given:
                out.append(f"{name}: {prop} is set by the typed {sorted(given)}, but the rule applies {won} ({after})")
            continue
        if prop in edited:
            continue
        was, now = winner(before, prop), winner(after, prop)
        if was == now or (was is not None and was[0] in edited):
            continue  # the same, or it came from what the user changed
        by_edit = now is not None and now[0] in edited and now[0] in COVERING.get(prop, set())
        if not (by_edit and (was is None or was[0] != prop)):
            out.append(f"{name}: {prop} was not edited, yet its value went from {was} to {now}")


def normalized(text):
    """`text` with its line ends made LF, as tinycss2 reads it, and for each of its
    characters (and its end) where it stands in `text`."""
    out, places = [], []
    i = 0
    while i < len(text):
        places.append(i)
        if text[i] == "\r" and text[i + 1:i + 2] == "\n":
            out.append("\n")
            i += 2
            continue
        out.append("\n" if text[i] in "\r\f" else text[i])
        i += 1
    places.append(len(text))
    return "".join(out), places


def rule_end(css, start):
    """Where the rule or statement of the sheet's top level that starts at `start`
    ends: just after the "}" that closes its block, or its ";"."""
    depth, parens, i, n = 0, 0, start, len(css)
    while i < n:
        c = css[i]
        if c == "\\":
            i += 2
            continue
        if css.startswith("/*", i):
            close = css.find("*/", i + 2)
            i = n if close < 0 else close + 2
            continue
        if c in "\"'":
            i += 1
            while i < n and css[i] != c and css[i] != "\n":
                i += 2 if css[i] == "\\" else 1
            i += 1
            continue
        if c == "(":
            parens += 1
        elif c == ")" and parens > 0:
            parens -= 1
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth <= 0:
                return i + 1
        elif c == ";" and depth == 0 and parens == 0:
            return i + 1
        i += 1
    return n


def check_kept(original_path, saved_path, expectation, encoding, out):
    with open(original_path, encoding=encoding, newline="") as f:
        original = f.read()
    with open(saved_path, encoding=encoding, newline="") as f:
        saved = f.read()
    css, places = normalized(original)
    line_starts = [0] + [m.end() for m in re.finditer("\n", css)]
    kept = {w for w in expectation["order"] if isinstance(w, int)}
    edited = {int(k) for k, v in expectation["edits"].items() if v and k.isdigit()}
    added = any(not isinstance(w, int) for w in expectation["order"])
    wild, count, last_end = [], 0, 0
    for node in tinycss2.parse_stylesheet(css, skip_comments=True, skip_whitespace=True):
        if node.type == "error":
            out.append(f"the sheet read holds an error ({node.message}): its bytes are not checked")
            return
        start = line_starts[node.source_line - 1] + node.source_column - 1
        end = rule_end(css, start)
        if node.type == "qualified-rule":
            classes = len(split_selectors(node.prelude))
        else:
            classes = 0 if node.content is None else 1
        if classes:
            last_end = end
        if any(c not in kept or c in edited for c in range(count, count + classes)):
            wild.append((places[start], places[end]))
        count += classes
    if added:
        wild.append((places[last_end], places[last_end]))
    cuts = sorted(wild)
    literals, pos = [], 0
    for a, b in cuts:
        literals.append(original[pos:max(a, pos)])
        pos = max(pos, b)
    literals.append(original[pos:])
    # The saved sheet must be the stretches left alone, in order, with anything between
    # them: the first at its start, the last at its end. Each middle one is taken where
    # it is first found, which leaves the most room for those after it (a pattern of
    # lazy wildcards says the same, but backtracks without end where it fails).
    at = 0
    for i, literal in enumerate(literals):
        if i > 0:
            literal = re.sub(r"^[ \t]*(\r\n|\r|\n)?", "", literal, count=1)
        if i < len(literals) - 1:
            literal = literal.rstrip(" \t")
            # A rule taken from the end of a sheet that ends without a line end takes the
            # line end before it, so that the sheet still ends without one.
            if cuts[i][0] < cuts[i][1] and not "".join(literals[i + 1:]):
                literal = re.sub(r"(\r\n|\r|\n)[ \t]*$", "", literal)
        if i == 0:
            found = 0 if saved.startswith(literal) else -1
        elif i == len(literals) - 1:
            found = len(saved) - len(literal) if saved.endswith(literal) else -1
        else:
            found = saved.find(literal, at)
        last = i == len(literals) - 1
        if found < at or (last and found + len(literal) != len(saved)) or (i == 0 and last and literal != saved):
            # The first stretch left alone that the saved sheet does not hold in its place.
            out.append(f"outside the rules edited, the saved sheet does not keep {literal[:80]!r}"
                       f"{' ...' if len(literal) > 80 else ''} (after {i} of the {len(cuts)} rules edited, removed "
                       "or added)")
            return
        at = found + len(literal)


def main():
    with open(sys.argv[3], encoding="utf-8") as f:
        expectation = json.load(f)
    encoding = expectation.get("encoding", "utf-8")
    original_rules, original_statements = read(sys.argv[1], encoding)
    saved_rules, saved_statements = read(sys.argv[2], encoding)
    out = []
    expected = []
    for i, (which, shown) in enumerate(zip(expectation["order"], expectation["names"])):
        edits = expectation["edits"].get(str(which), {})
        if isinstance(which, int):
            rule = dict(original_rules[which])
            if value_text(shown) != rule["name"]:
                out.append(f"class {i} shows as {shown!r}, its selector is {rule['name']!r}")
        else:
            rule = {"name": value_text(shown), "decls": []}
        expected.append((which, rule, edits))
    names = [r["name"] for r in saved_rules]
    if names != [r["name"] for _, r, _ in expected]:
        out.append(f"the saved rules are {names}, the classes {[r['name'] for _, r, _ in expected]}")
    else:
        for (which, rule, edits), after in zip(expected, saved_rules):
            if "block" in rule:
                if rule["block"] != after.get("block"):
                    out.append(f"{rule['name']}: the block changed")
            elif edits:
                stores = expectation.get("stores", {}).get(str(which), {})
                check_edited(rule["name"], rule["decls"], after.get("decls", []), edits, stores, out)
            elif rule["decls"] != after.get("decls"):
                out.append(f"{rule['name']}: not edited, yet went from {rule['decls']} to {after.get('decls')}")
    # Statements: each among the same rules of the sheet read.
    kept = [w for w in expectation["order"] if isinstance(w, int)]
    want = [(s, sum(1 for w in kept if w < before)) for s, before in original_statements]
    got = [(s, min(before, len(kept))) for s, before in saved_statements]
    if want != got:
        out.append(f"statements: {got}, where {want} were kept")
    check_kept(sys.argv[1], sys.argv[2], expectation, encoding, out)
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main()
