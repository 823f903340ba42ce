#!/usr/bin/python3
"""Draws the editor's three pictures into resources/: the full-window background, the knob face
and the maker mark from which the header silhouette is made.

The pictures are committed; run this only to change them:

    /usr/bin/python3 scripts/generate-artwork.py

It needs Debian's python3-pil and python3-numpy (scripts/install-deps.sh installs both). The
output is deterministic: every random field comes from a fixed seed.
"""

import math
import pathlib

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

RESOURCES = pathlib.Path(__file__).resolve().parent.parent / "resources"

BACKGROUND_SIZE = (1447, 1087)
KNOB_SIZE = 630
LOGO_SIZE = (592, 380)

ACCENT = np.array([0x56, 0xD8, 0xF5], dtype=np.float32)
VIOLET = np.array([0x8A, 0x5C, 0xF0], dtype=np.float32)


def box_blur_rows(field, radius):
    """Averages every row over a window of 2 * radius + 1 samples: the streaks of brushed metal."""
    kernel = np.ones(2 * radius + 1, dtype=np.float32) / (2 * radius + 1)
    padded = np.pad(field, ((0, 0), (radius, radius)), mode="wrap")
    return np.apply_along_axis(lambda row: np.convolve(row, kernel, mode="valid"), 1, padded)


def brushed_streaks(rng, height, width, strength):
    fine = box_blur_rows(rng.standard_normal((height, width)).astype(np.float32), 40)
    coarse = box_blur_rows(rng.standard_normal((height, width)).astype(np.float32), 160)
    field = fine / fine.std() * 0.6 + coarse / coarse.std() * 0.4
    return field * strength


def save_png(image, name):
    image.save(RESOURCES / name, optimize=True, compress_level=9)


def make_background():
    width, height = BACKGROUND_SIZE
    rng = np.random.default_rng(1180)
    base = np.array([0x17, 0x17, 0x1A], dtype=np.float32)

    xs = np.linspace(0.0, 1.0, width, dtype=np.float32)[None, :]
    ys = np.linspace(0.0, 1.0, height, dtype=np.float32)[:, None]

    # A soft top-down sheen keeps the header a touch lighter than the bottom.
    sheen = 6.0 * (1.0 - ys) ** 2
    rgb = np.broadcast_to(base, (height, width, 3)) + sheen[..., None]
    rgb = rgb + brushed_streaks(rng, height, width, 2.2)[..., None]

    cyan_glow = np.exp(-((xs / 0.16) ** 2)) * (0.55 + 0.45 * np.exp(-(((ys - 0.45) / 0.45) ** 2)))
    violet_glow = np.exp(-(((1.0 - xs) / 0.16) ** 2)) * (0.55 + 0.45 * np.exp(-(((ys - 0.55) / 0.45) ** 2)))
    rgb = rgb + cyan_glow[..., None] * ACCENT * 0.16 + violet_glow[..., None] * VIOLET * 0.16

    image = Image.fromarray(np.clip(rgb, 0, 255).round().astype(np.uint8), "RGB")

    # Faint line ornaments: hairlines framing the header and corner brackets, drawn on a layer
    # that is blended in at low strength.
    ornaments = Image.new("L", BACKGROUND_SIZE, 0)
    draw = ImageDraw.Draw(ornaments)
    header_y = int(height * 0.105)
    draw.line([(int(width * 0.03), header_y), (int(width * 0.97), header_y)], fill=255, width=2)
    for step in range(6):
        y = int(height * 0.94) + step * 9
        draw.line([(int(width * 0.36) + step * 14, y), (int(width * 0.64) - step * 14, y)], fill=150, width=1)
    bracket = int(width * 0.035)
    margin = int(width * 0.012)
    for cx, cy, sx, sy in ((margin, margin, 1, 1), (width - margin, margin, -1, 1),
                           (margin, height - margin, 1, -1), (width - margin, height - margin, -1, -1)):
        draw.line([(cx, cy + sy * bracket), (cx, cy), (cx + sx * bracket, cy)], fill=255, width=2)
        draw.line([(cx + sx * 8, cy + sy * (bracket + 14)), (cx + sx * 8, cy + sy * 8),
                   (cx + sx * (bracket + 14), cy + sy * 8)], fill=120, width=1)
    for i in range(9):
        x0 = int(width * 0.70) + i * 22
        draw.line([(x0, header_y - 30), (x0 + 30, header_y)], fill=90, width=1)
    ornaments = ornaments.filter(ImageFilter.GaussianBlur(0.6))

    tint = Image.new("RGB", BACKGROUND_SIZE, (0x5A, 0x6A, 0x78))
    mask = ornaments.point(lambda v: int(v * 0.16))
    image = Image.composite(tint, image, mask)
    save_png(image, "background.png")


def make_knob():
    size = KNOB_SIZE
    supersample = 2
    big = size * supersample
    rng = np.random.default_rng(630)

    coords = (np.arange(big, dtype=np.float32) + 0.5) / big * 2.0 - 1.0
    x = coords[None, :]
    y = coords[:, None]
    radius = np.sqrt(x * x + y * y)
    angle = np.arctan2(x, -y)

    # Brushed metal turned on a lathe: fine concentric rings plus a broad specular band that
    # catches light from the top left.
    ring_noise = rng.standard_normal(4096).astype(np.float32)
    ring_noise = np.convolve(ring_noise, np.ones(5, dtype=np.float32) / 5, mode="same")
    rings = ring_noise[np.clip((radius * 4095).astype(np.int32), 0, 4095)] * 3.0
    specular = 14.0 * np.cos(angle + math.pi / 4) ** 8 + 6.0 * np.cos(angle - 3 * math.pi / 4) ** 8
    shade = 0x2C + specular + rings - 10.0 * radius ** 2

    rim = np.clip((radius - 0.9) / 0.1, 0.0, 1.0)
    bevel = -20.0 * rim + 18.0 * np.exp(-(((radius - 0.885) / 0.012) ** 2))
    value = shade + bevel
    rgb = np.stack([value, value, value * 1.04 + 2.0], axis=-1)

    # The pointer: a cyan line from near the centre to near the rim at 12 o'clock.
    pointer_half_width = 0.022
    on_pointer = (np.abs(x) < pointer_half_width) & (y < -0.28) & (y > -0.84)
    pointer_edge = np.clip((pointer_half_width - np.abs(x)) / 0.008, 0.0, 1.0)
    pointer_mix = np.where(on_pointer, pointer_edge, 0.0)[..., None]
    glow = np.exp(-((x / 0.06) ** 2)) * ((y < -0.26) & (y > -0.86))
    rgb = rgb * (1.0 - pointer_mix) + ACCENT * pointer_mix + glow[..., None] * ACCENT * 0.12

    alpha = np.clip((1.0 - radius) * big / 2.0, 0.0, 1.0) * 255.0
    rgba = np.concatenate([np.clip(rgb, 0, 255), alpha[..., None]], axis=-1)
    image = Image.fromarray(rgba.round().astype(np.uint8), "RGBA")
    save_png(image.resize((size, size), Image.LANCZOS), "knob.png")


def make_logo():
    width, height = LOGO_SIZE
    supersample = 4
    big = Image.new("L", (width * supersample, height * supersample), 0)
    draw = ImageDraw.Draw(big)
    s = supersample

    # An abstract mark: an open ring broken on its right side, crossed by a wing-like chevron.
    cx, cy, outer, thickness = 190 * s, 190 * s, 150 * s, 38 * s
    draw.arc([cx - outer, cy - outer, cx + outer, cy + outer], start=40, end=320, fill=255, width=thickness)
    chevron = [(150, 120), (420, 190), (150, 260), (205, 190)]
    draw.polygon([(px * s, py * s) for px, py in chevron], fill=255)
    bar = [(430, 150), (560, 150), (540, 175), (410, 175)]
    draw.polygon([(px * s, py * s) for px, py in bar], fill=255)
    bar = [(410, 205), (540, 205), (560, 230), (430, 230)]
    draw.polygon([(px * s, py * s) for px, py in bar], fill=255)

    alpha = big.resize((width, height), Image.LANCZOS)
    white = Image.new("L", (width, height), 255)
    save_png(Image.merge("RGBA", (white, white, white, alpha)), "corvane_logo.png")


def main():
    RESOURCES.mkdir(exist_ok=True)
    make_background()
    make_knob()
    make_logo()


if __name__ == "__main__":
    main()
