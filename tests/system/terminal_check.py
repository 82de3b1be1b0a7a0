#!/usr/bin/python3
"""Checks a terminal screen captured with `tmux capture-pane -e -p` against a
frame of the headless backend.

  terminal_check.py frame CAPTURE PNG COLS ROWS   every cell of the picture shows
        the two pixels it samples (a half, full or no block in the colours
        that show them) and no block stands outside the picture
  terminal_check.py same CAPTURE1 CAPTURE2        both captures show the same
        picture, cell for cell
  terminal_check.py image CAPTURE OUT.png         the capture as a picture (for a look)
  terminal_check.py restored STREAM               the byte stream a program wrote leaves
        none of the terminal's colour entries loaded (OSC 4 undone by OSC 104)

Before CAPTURE, `--palette STREAM` resolves the entry numbers of indexed colours
(30..37, 90..97, 38;5;N and their backgrounds) through the entries the byte
stream STREAM (tmux pipe-pane, from the program's start) loaded with OSC 4 and
has not reset with OSC 104: tmux reports a cell's entry, and shows the colour
the entry holds. A cell naming an entry that holds nothing loaded never matches
a colour. Without --palette an indexed colour is an error.

The placement and sampling rule is the terminal backend's: C columns and
R = 2 * h pixel rows with C:R as near 4:3 as whole cells allow, centred;
column d samples floor((2d + 1) * 320 / (2C)), pixel row p samples
floor((2p + 1) * 200 / (2R)).
"""
import sys

from PIL import Image

UNLOADED = "entry not loaded"
UPPER_HALF = "\u2580"
LOWER_HALF = "\u2584"
FULL_BLOCK = "\u2588"
BLOCKS = (UPPER_HALF, LOWER_HALF, FULL_BLOCK)


def shows(cell):
    """The upper and lower pixel a cell shows: the upper half block shows the
    foreground above the background, the lower half block the other way round,
    a full block the foreground and a space the background in both."""
    ch, fg, bg = cell
    if ch == UPPER_HALF:
        return fg, bg
    if ch == LOWER_HALF:
        return bg, fg
    if ch == FULL_BLOCK:
        return fg, fg
    if ch == " ":
        return bg, bg
    return None


def fit(cols, rows):
    """Width, height (character rows), left, top of the picture."""
    if cols < 1 or rows < 1:
        cols, rows = 80, 24
    maxc, maxr = min(cols, 400), min(rows, 200)
    h = maxr
    w = (8 * h + 1) // 3
    if w > maxc:
        w = maxc
        h = max(1, min(maxr, (3 * w + 4) // 8))
    return w, h, (cols - w) // 2, (rows - h) // 2


def loaded_palette(stream):
    """The terminal's colour entries loaded by OSC 4 and not reset by OSC 104
    at the end of the byte stream, as {entry: (r, g, b)}."""
    data = open(stream, "rb").read().decode("latin-1")
    palette = {}
    i, n = 0, len(data)
    while i < n:
        if data.startswith("\033]", i):
            j = i + 2
            while j < n and data[j] not in "\007\030\032\033":
                j += 1
            if j >= n or data[j] in "\030\032":  # cut off, or cancelled by CAN or SUB
                i = j + 1
                continue
            if data[j] == "\033" and not data.startswith("\033\\", j):
                i = j  # another sequence begins: this one is dropped
                continue
            body = data[i + 2:j].split(";")
            i = j + (1 if data[j] == "\007" else 2)
            if body[0] == "4":
                for k in range(1, len(body) - 1, 2):
                    value = body[k + 1]
                    if value.startswith("rgb:") and body[k].isdigit():
                        parts = value[4:].split("/")
                        palette[int(body[k])] = tuple(
                            int(p, 16) * 255 // (16 ** len(p) - 1) for p in parts)
            elif body[0] == "104":
                if len(body) == 1 or body[1:] == [""]:
                    palette.clear()
                for e in body[1:]:
                    if e.isdigit():
                        palette.pop(int(e), None)
            continue
        i += 1
    return palette


def parse(text, palette=None):
    """Rows of cells (char, fg, bg); colours are (r, g, b) or None for the default."""

    def indexed(entry, sgr):
        if palette is None:
            raise ValueError("indexed colour in capture without --palette: %s" % sgr)
        return palette.get(entry, (UNLOADED, entry))

    rows, row = [], []
    fg = bg = None
    i, n = 0, len(text)
    while i < n:
        ch = text[i]
        if ch == "\033" and i + 1 < n and text[i + 1] == "[":
            j = i + 2
            while j < n and not ("\x40" <= text[j] <= "\x7e"):
                j += 1
            if j < n and text[j] == "m":
                params = [int(p) if p.isdigit() else 0 for p in text[i + 2:j].split(";")]
                k = 0
                while k < len(params):
                    p = params[k]
                    if p == 0:
                        fg = bg = None
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    elif p in (38, 48) and k + 4 < len(params) and params[k + 1] == 2:
                        colour = tuple(params[k + 2:k + 5])
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                        k += 4
                    elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                        colour = indexed(params[k + 2], text[i:j + 1])
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                        k += 2
                    elif 30 <= p <= 37 or 90 <= p <= 97:
                        fg = indexed(p - 30 if p < 90 else p - 90 + 8, text[i:j + 1])
                    elif 40 <= p <= 47 or 100 <= p <= 107:
                        bg = indexed(p - 40 if p < 100 else p - 100 + 8, text[i:j + 1])
                    k += 1
            i = j + 1
            continue
        if ch == "\033":
            i += 2
            continue
        if ch == "\n":
            rows.append(row)
            row = []
        else:
            row.append((ch, fg, bg))
        i += 1
    if row:
        rows.append(row)
    return rows


def read(capture, palette):
    return parse(open(capture, encoding="utf-8", errors="replace").read(), palette)


def check_frame(capture, png, cols, rows, palette=None):
    cells = read(capture, palette)
    frame = Image.open(png).convert("RGB")
    assert frame.size == (320, 200), frame.size
    px = frame.load()
    w, h, left, top = fit(cols, rows)
    bad = []
    for r in range(rows):
        line = cells[r] if r < len(cells) else []
        for c in range(cols):
            cell = line[c] if c < len(line) else (" ", None, None)
            inside = top <= r < top + h and left <= c < left + w
            if not inside:
                if cell[0] in BLOCKS:
                    bad.append("row %d col %d: block outside the picture" % (r, c))
                continue
            d, q = c - left, r - top
            sx = (2 * d + 1) * 320 // (2 * w)
            up = (4 * q + 1) * 200 // (4 * h)
            lo = (4 * q + 3) * 200 // (4 * h)
            want = (px[sx, up], px[sx, lo])
            if shows(cell) != want:
                bad.append("row %d col %d: %r shows %r, want %r" % (r, c, cell, shows(cell), want))
    for b in bad[:8]:
        print(b)
    if bad:
        print("%d of %d cells differ (picture %dx%d at %d,%d)" % (len(bad), cols * rows, w, h, left, top))
    return not bad


def image(capture, out, palette=None):
    cells = read(capture, palette)
    width = max((len(r) for r in cells), default=1)
    img = Image.new("RGB", (width, 2 * len(cells)))
    for r, line in enumerate(cells):
        for c, cell in enumerate(line):
            up, lo = shows(cell) or (cell[2], cell[2])
            img.putpixel((c, 2 * r), up if up and len(up) == 3 else (0, 0, 0))
            img.putpixel((c, 2 * r + 1), lo if lo and len(lo) == 3 else (0, 0, 0))
    img.save(out)


def same(capture1, capture2, palette=None):
    a = read(capture1, palette)
    b = read(capture2, palette)
    bad = 0
    for r in range(max(len(a), len(b))):
        la = a[r] if r < len(a) else []
        lb = b[r] if r < len(b) else []
        for c in range(max(len(la), len(lb))):
            ca = la[c] if c < len(la) else (" ", None, None)
            cb = lb[c] if c < len(lb) else (" ", None, None)
            sa, sb = shows(ca), shows(cb)
            unloaded = any(c and c[0] == UNLOADED for c in ca[1:] + cb[1:])
            if (sa or ca) != (sb or cb) or unloaded:
                if bad < 8:
                    print("row %d col %d: %r, then %r" % (r, c, ca, cb))
                bad += 1
    if bad:
        print("%d cells differ" % bad)
    return not bad


def restored(stream):
    left = loaded_palette(stream)
    if left:
        print("%d colour entries left loaded: %s" % (len(left), sorted(left)[:8]))
    return not left


def main(argv):
    palette = None
    if len(argv) > 3 and argv[2] == "--palette":
        palette = loaded_palette(argv[3])
        argv = argv[:2] + argv[4:]
    if len(argv) == 4 and argv[1] == "same":
        return 0 if same(argv[2], argv[3], palette) else 1
    if len(argv) == 6 and argv[1] == "frame":
        return 0 if check_frame(argv[2], argv[3], int(argv[4]), int(argv[5]), palette) else 1
    if len(argv) == 4 and argv[1] == "image":
        image(argv[2], argv[3], palette)
        return 0
    if len(argv) == 3 and argv[1] == "restored" and palette is None:
        return 0 if restored(argv[2]) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
