"""Reading a window's picture for the desktop tests: binary PPM images (as pngtopnm and xwdtopnm
write them) and the share of an element's box painted in one colour."""

import re
import subprocess


def read_ppm(data):
    """Width, height and RGB bytes of a binary PPM (P6) with 8-bit samples."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit P6 image")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height * 3]


class Screenshot:
    def __init__(self, ppm):
        self.width, self.height, self.pixels = read_ppm(ppm)

    @classmethod
    def from_png(cls, png_path):
        return cls(subprocess.run(["pngtopnm", png_path], capture_output=True, check=True, timeout=60).stdout)

    def at(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.pixels[offset:offset + 3])

    def share_of(self, colour, painted, within=None):
        """The share of the pixels inside the element's box (less a 2-pixel rim), and inside the
        box `within` when given, that are in `colour`."""
        box = painted["box"]
        clip = within["box"] if within else {"left": 0, "top": 0, "width": self.width, "height": self.height}
        left = int(max(box["left"], clip["left"])) + 2
        top = int(max(box["top"], clip["top"])) + 2
        right = int(min(box["left"] + box["width"], clip["left"] + clip["width"], self.width)) - 2
        bottom = int(min(box["top"] + box["height"], clip["top"] + clip["height"], self.height)) - 2
        points = [(x, y) for y in range(top, bottom) for x in range(left, right)]
        return sum(1 for x, y in points if self.at(x, y) == colour) / max(len(points), 1)


def opaque_colour(css):
    """(r, g, b) of a computed colour that is fully opaque."""
    match = re.fullmatch(r"rgb\((\d+), (\d+), (\d+)\)", css)
    if match is None:
        raise AssertionError(f"not an opaque colour: {css}")
    return tuple(int(part) for part in match.groups())
