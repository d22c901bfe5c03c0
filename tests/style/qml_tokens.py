#!/usr/bin/env python3
"""QML outside client/controls draws only with the theme: no colour literal, and no text glyph standing
in for an icon (the Icon control draws those). Usage: qml_tokens.py ROOT [FILES...]; with no files, every
QML file under ROOT/client except the controls and the tests."""
import pathlib
import re
import sys

COLOUR = re.compile(
    r'"#[0-9a-fA-F]{3,8}"'                       # "#rrggbb" and friends
    r'|\bQt\.(rgba|rgb|hsla|hsva|lighter|darker|tint)\s*\('
    r'|(?i:color)\b.*"(white|black|red|green|blue|yellow|orange|purple|gray|grey|pink|cyan|magenta)"')
# Characters that only ever stand in for an icon, and whole labels that do.
GLYPHS = set("✕✖✗×▤▦■□☺☻☰≡▸▾▴◂◉●↗↱↩❚▶⏸⏹⚙🎙🎤🔔📄📎📌🔇🎧🖥➕")
GLYPH_LABELS = re.compile(r'\b(text|glyph)\s*:\s*"(\+|#|x|X|GIF|-)"')
# Window buttons written as words.
WORD_ICONS = re.compile(r'"(Küçült|Büyüt|Kapat|Minimize|Maximize|Close)"')


def problems(path: pathlib.Path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        code = line.split("//", 1)[0] if "://" not in line else line
        if COLOUR.search(code):
            yield number, "colour literal (use a Theme token)", line.strip()
        strings = re.findall(r'"([^"\\]*(?:\\.[^"\\]*)*)"', code)
        if any(ch in GLYPHS for s in strings for ch in s) or GLYPH_LABELS.search(code):
            yield number, "text glyph used as an icon (use Icon)", line.strip()
        if WORD_ICONS.search(code) and re.search(r'\btext\s*:', code):
            yield number, "window button drawn as a word (use an icon)", line.strip()


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    if len(sys.argv) > 2:
        files = [pathlib.Path(f) for f in sys.argv[2:]]
    else:
        files = sorted(p for p in (root / "client").rglob("*.qml")
                       if "controls" not in p.relative_to(root / "client").parts[:1]
                       and "tests" not in p.parts)
    found = 0
    for path in files:
        for number, what, line in problems(path):
            found += 1
            print(f"{path}:{number}: {what}: {line}")
    print(f"[style] {len(files)} QML files checked, {found} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
