"""What a person sees of the page, measured on Chromium's screenshots of a
box: the focus ring, the caret, a control's edge, a mark or a message
drawn. Contrast as WCAG measures it (screen_pixels.py).
"""

import collections
import statistics

import waiting
from probes import probe
from screen_pixels import contrast

# A caret blinks about once a second: a few seconds see it shown.
CARET_SECONDS = 5
# CSS pixels around the focused element where its focus ring may be drawn.
RING_MARGIN = 8
# A field's message drawn: at least this many CSS px² of it at 4.5:1, about
# two characters' strokes at 16 px (a message is over twenty characters).
MESSAGE_DRAWN_PX2 = 100


def focus_ring(chromium):
    """(what has the focus, the area in CSS px² that its focus changes by
    3:1 or more, the area of a 1 px line around it, the median contrast of
    that change): from screenshots of the focused element with and without
    the focus. The focus goes back after."""
    target, box = chromium.script(probe("focused_box"))
    if target == "nothing":
        return target, 0, 0, 0
    focused, scale = chromium.shot(box, RING_MARGIN)
    chromium.script("document.activeElement.blur()")
    unfocused, _ = chromium.shot(box, RING_MARGIN)
    chromium.script("document.getElementById(arguments[0]).focus()", target)
    changes = [contrast(now, before) for now_row, before_row in zip(focused, unfocused)
               for now, before in zip(now_row, before_row) if now != before]
    strong = [ratio for ratio in changes if ratio >= 3]
    area, needed = len(strong) / scale ** 2, 2 * (box["width"] + box["height"])
    return target, area, needed, statistics.median((strong if area >= needed else changes) or [1])


def ring_problems(chromium, expected, when):
    """How the focus fails to be on `expected` with a ring of 3:1 around
    it; and the ring's contrast."""
    target, area, needed, ratio = focus_ring(chromium)
    if target != expected:
        return ["%s the focus is on %s, not on %s" % (when, target, expected)], ratio
    if area < needed:
        return ["%s the focus ring of %s: %.0f px² changed by 3:1 or more, %.0f needed (its contrast %.2f:1)"
                % (when, target, area, needed, ratio)], ratio
    return [], ratio


def columns_changed(now, before, ratio):
    """How many pixels changed by `ratio` or more, in each column that has any."""
    columns = {}
    for row_now, row_before in zip(now, before):
        for x, (pixel, earlier) in enumerate(zip(row_now, row_before)):
            if contrast(pixel, earlier) >= ratio:
                columns[x] = columns.get(x, 0) + 1
    return columns


def caret_problems(chromium, without, box, font_size, scale, when):
    """How the focused line fails to show a caret against the screenshot
    `without` it: pixels that differ by 3:1 or more, standing in a column
    half the text's height at least, in one of a few looks over a second
    (it blinks)."""
    needed = font_size * scale / 2
    tallest = [0]

    def look():
        with_caret, _ = chromium.shot(box, 0)
        tallest[0] = max([tallest[0]] + list(columns_changed(with_caret, without, 3).values()))
        return tallest[0]

    if waiting.until(look, lambda tall: tall >= needed, "the caret", seconds=CARET_SECONDS, or_last=True) >= needed:
        return []
    tallest = tallest[0]
    return ["%sno caret in the line: at most %d px of it in a column, %.0f needed"
            % (when, tallest, font_size * scale / 2)]


def edge_contrasts(chromium, element_id, sides):
    """For each side of `sides` ("top", "bottom", "left", "right") of the
    element: the least, over the side's length, of the strongest contrast
    between a pixel within 3 CSS px of the edge and the background 6 px
    inside it. What draws the edge is left to the page (a border, an
    outline, a shadow): only what shows counts."""
    box = chromium.box(element_id)
    margin = 3
    rows, scale = chromium.shot(box, margin)
    height, width = len(rows), len(rows[0])
    band, inside = round(2 * margin * scale), round((2 * margin + 3) * scale)

    def least(lines, inner):
        """The least over `lines` (each a run of pixels from outside in) of
        the strongest contrast in its band against its pixel `inner`."""
        return min(max(contrast(pixel, line[inner]) for pixel in line[:band]) for line in lines)

    found = {}
    columns = range(round(width * 0.2), round(width * 0.8))
    lines_of_rows = range(round(height * 0.2), round(height * 0.8))
    for side in sides:
        if side == "top":
            found[side] = least([[rows[y][x] for y in range(height)] for x in columns], inside)
        elif side == "bottom":
            found[side] = least([[rows[y][x] for y in reversed(range(height))] for x in columns], inside)
        elif side == "left":
            found[side] = least([rows[y] for y in lines_of_rows], inside)
        else:
            found[side] = least([list(reversed(rows[y])) for y in lines_of_rows], inside)
    return found


def edge_problems(chromium, element_id, sides, what, when):
    """The sides of the element whose edge shows at less than 3:1, as WCAG
    asks of the parts of a control that identify it."""
    return ["%s: the %s's %s edge shows at %.2f:1 at its faintest, 3:1 needed" % (when, what, side, ratio)
            for side, ratio in edge_contrasts(chromium, element_id, sides).items() if ratio < 3]


def changed_area(before, after, scale, ratio):
    """CSS px² of two screenshots of one box that differ by `ratio` or more."""
    return sum(1 for row_before, row_after in zip(before, after) for old, new in zip(row_before, row_after)
               if contrast(old, new) >= ratio) / scale ** 2


def standing_out(chromium, element_id, ratio):
    """CSS px² of the element's box that stand out by `ratio` or more from
    the colour most of the box has (its background): its text, drawn."""
    rows, scale = chromium.shot(chromium.box(element_id), 0)
    counts = collections.Counter(tuple(pixel) for row in rows for pixel in row)
    background = counts.most_common(1)[0][0]
    return sum(1 for row in rows for pixel in row if contrast(pixel, background) >= ratio) / scale ** 2
