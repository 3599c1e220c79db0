#!/usr/bin/env python3
"""Lists every mouse receiver class whose handler the mouse service can never call, and fails when
there is one.

The mouse service hands a right press, a wheel notch, a context menu, a middle press or a file drag
only to a receiver whose matching accepts-flag is on (core/WindowMouse.h). A class that overrides
one of those handlers must therefore turn the flag on itself: in its own body, in one of its own
member functions, or by inheriting from a class that does. A flag turned on by whoever builds the
receiver does not count, since another builder forgets it.

Run from anywhere; reads the product's sources (not the tests) and prints one line per fault.
"""
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ["core", "media", "effect", "project", "render", "effects", "script", "plugin", "window", "ui", "app"]

# Handler -> the flag that lets the service call it.
GATED = {
    "procRButtonDown": "acceptsRightButton",
    "procRButtonUp": "acceptsRightButton",
    "procMButtonDown": "acceptsMiddleButton",
    "procMButtonUp": "acceptsMiddleButton",
    "procMouseWheel": "acceptsWheel",
    "procContextMenu": "acceptsContextMenu",
    "procFileDragOver": "acceptsFiles",
    "procFileDrop": "acceptsFiles",
    "procFileDragLeave": "acceptsFiles",
}
ROOT = "WindowMouse"


def strip(text):
    """Blanks comments and string and character literals, keeping offsets and line breaks."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|L?R"([^(]*)\(.*?\)\1"|L?"(?:\\.|[^"\\\n])*"|L?\'(?:\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def matching_brace(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


class Class:
    def __init__(self, name, bases, path, body, line):
        self.name, self.bases, self.path, self.body, self.line = name, bases, path, body, line
        self.qualified = name
        self.nested = []   # body ranges of classes declared inside this one
        self.handlers = []
        self.sets = set()


CLASS_RE = re.compile(r"\b(?:class|struct)\s+((?:\w+::)*\w+)\s*(?:final\s*)?(?::(?!:)([^{;()]*))?\{")
SET_RE = re.compile(r"\b(accepts(?:RightButton|MiddleButton|Wheel|ContextMenu|Files))\s*=(?!=)\s*(\w*)")


def base_names(text):
    names = []
    for part in re.sub(r"<[^<>]*>", "", text or "").split(","):
        words = [w for w in part.replace("::", " ").split() if w not in ("public", "protected", "private", "virtual")]
        if words:
            names.append(words[-1])
    return names


def flags_set(text):
    return {m.group(1) for m in SET_RE.finditer(text) if m.group(2) != "false"}


def read_sources():
    sources = {}
    for folder in FOLDERS:
        for root, _, files in os.walk(os.path.join(TOP, folder)):
            for f in files:
                if f.endswith((".h", ".cpp")):
                    path = os.path.join(root, f)
                    with open(path, encoding="utf-8", errors="replace") as handle:
                        sources[os.path.relpath(path, TOP)] = strip(handle.read())
    return sources


def collect_classes(sources):
    classes = []
    for path, text in sources.items():
        found = []
        for m in CLASS_RE.finditer(text):
            open_at = m.end() - 1
            body = (open_at, matching_brace(text, open_at))
            written = m.group(1)
            c = Class(written.split("::")[-1], base_names(m.group(2)), path, body, text.count("\n", 0, m.start()) + 1)
            c.qualified = written
            found.append(c)
        for c in found:
            outer = [o for o in found if o is not c and o.body[0] < c.body[0] and c.body[1] <= o.body[1]]
            for o in outer:
                o.nested.append(c.body)
            if outer:
                c.qualified = "::".join(o.name for o in sorted(outer, key=lambda o: o.body[0])) + "::" + c.qualified
        for c in found:
            own = list(text[c.body[0]:c.body[1] + 1])
            for start, end in c.nested:
                own[start - c.body[0]:end - c.body[0] + 1] = " " * (end - start + 1)
            own = "".join(own)
            c.handlers = sorted({h for h in GATED if re.search(r"\b" + h + r"\s*\(", own)})
            c.sets = flags_set(own)
        classes.extend(found)
    return classes


def member_definitions(sources, c):
    """Text of the class's member functions defined outside its body, in its own header/source pair."""
    stem = os.path.splitext(c.path)[0]
    prefix = r"(?<![\w:])" + re.escape(c.qualified) + r"::~?\w+\s*\("
    for path in {c.path, stem + ".h", stem + ".cpp"}:
        text = sources.get(path)
        if text is None:
            continue
        for m in re.finditer(prefix, text):
            i = m.end()
            depth = 1
            while i < len(text) and depth:
                depth += {"(": 1, ")": -1}.get(text[i], 0)
                i += 1
            # The body: the first brace not directly after a name (a member's brace initialiser).
            while i < len(text) and text[i] not in ";{":
                i += 1
            while i < len(text) and text[i] == "{" and re.search(r"\w\s*$", text[max(0, i - 64):i]) \
                    and not re.search(r"\b(const|override|noexcept|final|mutable)\s*$", text[max(0, i - 64):i]):
                i = matching_brace(text, i) + 1
                while i < len(text) and text[i] not in ";{":
                    i += 1
            if i < len(text) and text[i] == "{":
                yield text[i:matching_brace(text, i) + 1]


def main():
    sources = read_sources()
    classes = collect_classes(sources)
    for c in classes:
        for body in member_definitions(sources, c):
            c.sets |= flags_set(body)
    by_name = {}
    for c in classes:
        by_name.setdefault(c.name, []).append(c)

    def ancestors(c, seen):
        for base in c.bases:
            for b in by_name.get(base, []):
                if id(b) not in seen:
                    seen.add(id(b))
                    yield b
                    yield from ancestors(b, seen)

    faults = []
    for c in classes:
        if not c.handlers or c.name == ROOT:
            continue
        line = list(ancestors(c, set()))
        if not any(a.name == ROOT for a in line):
            continue
        sets = set(c.sets)
        for a in line:
            sets |= a.sets
        for handler in c.handlers:
            if GATED[handler] not in sets:
                faults.append(f"{c.path}:{c.line}: {c.qualified}::{handler} is never called: "
                              f"the class does not set {GATED[handler]}")
    if faults:
        print("mouse handlers: handlers the mouse service never calls:", file=sys.stderr)
        print("\n".join(faults), file=sys.stderr)
        return 1
    print("mouse handlers: every handler's flag is set by its class")
    return 0


if __name__ == "__main__":
    sys.exit(main())
