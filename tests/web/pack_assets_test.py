#!/usr/bin/env python3
"""web/pack_assets.py on a small folder of made-up assets: what goes in each density's first and
second pack, the sizes the index gives, the forms the pictures travel in (each decodes back to
its picture), the colour kept under clear pixels, and a --first list naming an unknown picture.

  pack_assets_test.py   (skips, saying why, without sox, cwebp, dwebp and pngquant)
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from browser import Picture  # noqa: E402
from steps import SKIP  # noqa: E402

PACKER = os.path.join(here, "..", "..", "web", "pack_assets.py")
DENSITIES = ("x0.25", "x0.35", "half", "x0.7")
ZOOMS = {"x0.25": 0.25, "x0.35": 0.35, "half": 0.5, "x0.7": 0.7, "x1": 1.0}


def png(path, width, height, pixel):
    """An RGBA PNG whose pixel at (x, y) is pixel(x, y)."""
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def picture(path, width, height, colour, clear):
    """A soft-edged disc of `colour` on pixels of `clear` with alpha 0."""
    cx, cy, r = width / 2, height / 2, min(width, height) / 2 - 1

    def pixel(x, y):
        d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
        alpha = max(0, min(255, int((r - d) * 255)))
        return (*colour, alpha) if alpha else (*clear, 0)
    png(path, width, height, pixel)


def read_pack(path):
    with open(path, "rb") as f:
        data = f.read()
    length = struct.unpack("<I", data[:4])[0]
    index = json.loads(data[4:4 + length])
    at, files = 4 + length, {}
    for entry in index["pictures"]:
        files[entry["path"]] = data[at:at + entry["size"]]
        at += entry["size"]
    if at != len(data):
        raise AssertionError(f"{path}: {len(data) - at} bytes past its pictures")
    return index, files


def decoded(data, dwebp, tmp):
    """A pack's picture decoded to an RGBA Picture (WebP through dwebp; PNG as it is, when RGBA)."""
    if data[:4] == b"RIFF":
        source, out = os.path.join(tmp, "p.webp"), os.path.join(tmp, "p.png")
        with open(source, "wb") as f:
            f.write(data)
        subprocess.run([dwebp, "-quiet", source, "-o", out], check=True)
        with open(out, "rb") as f:
            return Picture(f.read())
    if data[25] == 3:  # pngquant's palette: the size alone
        width, height = struct.unpack(">II", data[16:24])
        return type("Size", (), {"width": width, "height": height, "rows": None})()
    return Picture(data)


def main():
    tools = {name: shutil.which(name) for name in ("sox", "cwebp", "dwebp", "pngquant")}
    missing = [name for name, where in tools.items() if not where]
    if missing:
        print(f"SKIP: no {', '.join(missing)} (scripts/build-web-deps installs them)")
        return SKIP
    failures = []

    def check(ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as tmp:
        assets, out = os.path.join(tmp, "assets"), os.path.join(tmp, "out")
        os.makedirs(out)
        # Two pictures with copies at every density (a blue one on black clear pixels, a white one
        # on white, as the font page is), one without (a single pixel).
        sizes = {"menu.png": (80, 40), "glyphs.png": (64, 64), "dialog.png": (120, 100)}
        colours = {"menu.png": ((30, 137, 254), (0, 0, 0)), "glyphs.png": ((255, 255, 255), (255, 255, 255)),
                   "dialog.png": ((214, 51, 108), (0, 0, 0))}
        for density, zoom in ZOOMS.items():
            folder = assets if density == "x1" else os.path.join(assets, density)
            os.makedirs(folder, exist_ok=True)
            for name, (w, h) in sizes.items():
                picture(os.path.join(folder, name), round(w * zoom), round(h * zoom), *colours[name])
        png(os.path.join(assets, "dot.png"), 1, 1, lambda x, y: (255, 255, 255, 255))
        result = subprocess.run([sys.executable, PACKER, "--assets", assets, "--out", out, "--sox", tools["sox"],
                                 "--pngquant", tools["pngquant"], "--cwebp", tools["cwebp"], "--dwebp", tools["dwebp"],
                                 "--densities", ",".join(DENSITIES), "--first", "menu.png,glyphs.png",
                                 "--stamp", os.path.join(tmp, "stamp")], capture_output=True, text=True)
        check(result.returncode == 0, f"the packer runs ({result.stderr.strip()[-200:]})")
        if result.returncode:
            return 1

        common = sorted(os.listdir(os.path.join(out, "common")))
        check(common == ["dialog.png", "dot.png", "glyphs.png", "menu.png"], f"numora.data's files: {common}")
        with open(os.path.join(out, "common", "menu.png"), "rb") as f:
            head = f.read()
        check(len(head) == 45 and struct.unpack(">II", head[16:24]) == (80, 40),
              "a picture with copies is its header alone in numora.data, the full size")

        for density, zoom in ZOOMS.items():
            prefix = "/assets/" if density == "x1" else f"/assets/{density}/"
            first, first_files = read_pack(os.path.join(out, f"numora-{density}.pack"))
            later, later_files = read_pack(os.path.join(out, f"numora-{density}-later.pack"))
            check(sorted(first_files) == sorted([prefix + "glyphs.png", prefix + "menu.png", "/assets/dot.png"]),
                  f"{density}: the first pack holds the first screen's pictures and the one without copies "
                  f"({sorted(first_files)})")
            check(sorted(later_files) == [prefix + "dialog.png"] and "later" not in later,
                  f"{density}: the second pack holds the rest ({sorted(later_files)})")
            check([e["path"] for e in first["later"]] == [prefix + "dialog.png"] and
                  first["later"][0]["size"] == len(later_files[prefix + "dialog.png"]),
                  f"{density}: the first pack lists the second's pictures with their bytes")
            for entry in first["pictures"] + first["later"]:
                name = os.path.basename(entry["path"])
                w, h = (1, 1) if name == "dot.png" else (round(sizes[name][0] * zoom), round(sizes[name][1] * zoom))
                data = (first_files if entry in first["pictures"] else later_files)[entry["path"]]
                got = decoded(data, tools["dwebp"], tmp)
                check((entry["width"], entry["height"]) == (w, h) == (got.width, got.height),
                      f"{density} {name}: {entry['width']} x {entry['height']} in the index, "
                      f"{got.width} x {got.height} decoded, {w} x {h} built")
                clear = entry.get("clear")
                want = [255, 255, 255] if name == "glyphs.png" else None
                check(clear == want, f"{density} {name}: the colour under its clear pixels is {clear}, wanted {want}")
                if got.rows is not None and name != "dot.png":
                    centre = got.rows[h // 2][(w // 2) * got.channels:(w // 2) * got.channels + 3]
                    check(max(abs(a - b) for a, b in zip(centre, colours[name][0])) <= 3,
                          f"{density} {name}: its centre decodes to {tuple(centre)}")

        again = subprocess.run([sys.executable, PACKER, "--assets", assets, "--out", out, "--sox", tools["sox"],
                                "--densities", ",".join(DENSITIES), "--first", "menu.png,title.png",
                                "--stamp", os.path.join(tmp, "stamp")], capture_output=True, text=True)
        check(again.returncode != 0 and "title.png" in again.stderr,
              f"a --first naming a picture without copies is refused ({again.stderr.strip()[-120:]})")

    print(f"pack_assets test: {'all passed' if not failures else f'{len(failures)} failed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
