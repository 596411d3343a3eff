#!/usr/bin/env python3
"""Splits the generated assets into what the page fetches.

  pack_assets.py --assets DIR --out DIR --sox SOX [--pngquant PNGQUANT] [--cwebp CWEBP --dwebp DWEBP]
                 --densities x0.25,x0.35,... --first a.png,b.png,...

Writes into --out:
  common/                 the files every page needs, preloaded by emcc's packager (numora.data):
                          the sounds (as 4-bit IMA ADPCM WAV, which SDL decodes: a quarter of the
                          bytes, and gzip does nothing for sampled sound), the bitmap font's metrics,
                          the pictures that have no copies, and, for every picture that has, its
                          PNG header alone: the engine reads a picture's size in points from the
                          full file's header whichever copy it decodes.
  numora-<density>.pack   one density's copies (numora-x1.pack: the full pictures) of the pictures
                          the first screen draws (--first), and the pictures that have no copies,
                          fetched by the page for the device's pixel ratio before the game starts;
  numora-<density>-later.pack  the same density's other pictures, fetched once the first frame is
                          drawn (the game takes no input until they are in).
The browser decodes them (index.html), so each picture travels in whichever form is smallest: the
PNG through pngquant, or WebP, lossless or near-lossless (cwebp's preprocessing at 60, which
leaves edges alone and moves smooth ramps by a level or two).
A pack is a little-endian uint32 length, that many bytes of JSON, then the pictures' bytes in the
index's order. The JSON: {"pictures": [{"path": "/assets/...", "width": w, "height": h,
"size": n, "clear": [r, g, b]}, ...], "later": [...]}. "clear" (only where it is not black) is the
colour under the picture's fully transparent pixels, which a browser's decoder turns black; "later"
(first packs only) lists the later pack's pictures with their sizes in pixels, so that the game
knows every picture's size from the start; their "size" (bytes) is that of the later pack.
"""
import argparse
import concurrent.futures
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# An IEND chunk: length 0, type, CRC of the type.
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"


def png_header(path):
    """The file's signature and IHDR chunk, closed by an IEND: a PNG of the right size, no pixels."""
    with open(path, "rb") as f:
        head = f.read(33)
    if len(head) != 33 or not head.startswith(PNG_SIGNATURE) or head[12:16] != b"IHDR":
        sys.exit(f"pack_assets: {path} is not a PNG")
    return head + PNG_END


def png_size(path):
    head = png_header(path)
    return struct.unpack(">II", head[16:24])


def index_entry(path, source, data, clear):
    width, height = png_size(source)
    entry = {"path": path, "width": width, "height": height, "size": len(data)}
    if clear.get(source):
        entry["clear"] = clear[source]
    return entry


def clear_colour(path, cwebp, dwebp):
    """The colour every fully transparent pixel has, when they all have one other than black (the
    font page's glyphs are white to their edges): a browser decodes them black, so the page puts
    it back for the filtering at the edges. None otherwise."""
    if not cwebp or not dwebp:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        webp, pam = os.path.join(tmp, "a.webp"), os.path.join(tmp, "a.pam")
        subprocess.run([cwebp, "-quiet", "-lossless", "-exact", "-z", "0", path, "-o", webp], check=True)
        subprocess.run([dwebp, "-quiet", webp, "-pam", "-o", pam], check=True)
        with open(pam, "rb") as f:
            data = f.read()
    pixels = memoryview(data)[data.index(b"ENDHDR\n") + 7:]
    colours = set()
    for m in re.finditer(b"\x00", bytes(pixels[3::4])):
        colours.add(bytes(pixels[m.start() * 4:m.start() * 4 + 3]))
        if len(colours) > 1:
            return None
    colour = colours.pop() if colours else b"\x00\x00\x00"
    return list(colour) if colour != b"\x00\x00\x00" else None


def write_pack(out_path, pictures, clear, later=None):
    """pictures: (path in the page's file system, source PNG, bytes); later: the same, listed only;
    clear: source PNG -> its transparent pixels' colour."""
    index = {"pictures": [index_entry(p, s, b, clear) for p, s, b in pictures]}
    if later is not None:
        index["later"] = [index_entry(p, s, b, clear) for p, s, b in later]
    text = json.dumps(index, separators=(",", ":")).encode()
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(struct.pack("<I", len(text)))
        f.write(text)
        for _, _, data in pictures:
            f.write(data)
    os.replace(tmp, out_path)


def quantised(path, pngquant, tmp):
    """The picture through pngquant when that keeps it close (its own quality floor), else as is."""
    if pngquant:
        out = os.path.join(tmp, "q.png")
        result = subprocess.run([pngquant, "--quality=90-100", "--speed=1", "--strip", "--force", "--output", out,
                                 path], capture_output=True)
        if result.returncode == 0 and os.path.exists(out) and os.path.getsize(out) < os.path.getsize(path):
            return open(out, "rb").read()
    return open(path, "rb").read()


# cwebp's settings tried for each picture: lossless, and near-lossless (only pixels in smooth
# ramps move, by at most a level or two; edges and flat colours stay exact).
WEBP_FORMS = (["-lossless", "-z", "9"], ["-near_lossless", "60", "-z", "9"])


def smallest_form(path, pngquant, cwebp):
    """The picture in the form that is smallest gzipped, as a server sends it."""
    with tempfile.TemporaryDirectory() as tmp:
        forms = [quantised(path, pngquant, tmp)]
        for n, flags in enumerate(WEBP_FORMS if cwebp else ()):
            out = os.path.join(tmp, f"{n}.webp")
            subprocess.run([cwebp, "-quiet", "-metadata", "none", *flags, path, "-o", out], check=True)
            forms.append(open(out, "rb").read())
    return min(forms, key=lambda data: (len(gzip.compress(data, 9)), len(data)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--assets", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--sox", required=True)
    parser.add_argument("--pngquant", default="")
    parser.add_argument("--cwebp", default="")
    parser.add_argument("--dwebp", default="")
    parser.add_argument("--densities", required=True)
    parser.add_argument("--first", required=True, help="the pictures the first screen draws")
    parser.add_argument("--stamp", required=True)
    args = parser.parse_args()
    densities = args.densities.split(",")

    common = os.path.join(args.out, "common")
    if os.path.isdir(common):
        shutil.rmtree(common)
    os.makedirs(common)

    names = sorted(os.listdir(args.assets))
    pictures = [n for n in names if n.endswith(".png")]
    with_copies = [n for n in pictures
                   if all(os.path.isfile(os.path.join(args.assets, d, n)) for d in densities)]
    for name in names:
        source = os.path.join(args.assets, name)
        target = os.path.join(common, name)
        if name.endswith(".wav"):
            subprocess.run([args.sox, "-q", source, "-e", "ima-adpcm", target], check=True)
        elif name.endswith(".fnt") or (name.endswith(".png") and name not in with_copies):
            shutil.copyfile(source, target)
        elif name in with_copies:
            with open(target, "wb") as f:
                f.write(png_header(source))

    first = set(args.first.split(","))
    unknown = first.difference(with_copies)
    if unknown:
        sys.exit(f"pack_assets: --first names pictures without copies: {', '.join(sorted(unknown))}")
    folders = {density: (f"/assets/{density}/", os.path.join(args.assets, density)) for density in densities}
    folders["x1"] = ("/assets/", args.assets)
    # The pictures without copies (a one-pixel white) stay whole in numora.data, and travel in every
    # first pack too, so that the game decodes no picture of its own at the start.
    alone = [n for n in pictures if n not in with_copies]
    jobs = [(density, n) for density in folders for n in with_copies] + [("x1", n) for n in alone]
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        forms = dict(zip(jobs, pool.map(
            lambda job: smallest_form(os.path.join(folders[job[0]][1], job[1]), args.pngquant, args.cwebp), jobs)))
        sources = [os.path.join(folders[d][1], n) for d, n in jobs]
        clear = dict(zip(sources, pool.map(lambda source: clear_colour(source, args.cwebp, args.dwebp), sources)))
    for density, (prefix, folder) in folders.items():
        entries = [(prefix + n, os.path.join(folder, n), forms[(density, n)]) for n in with_copies]
        now = [e for e, n in zip(entries, with_copies) if n in first]
        now += [("/assets/" + n, os.path.join(args.assets, n), forms[("x1", n)]) for n in alone]
        later = [e for e, n in zip(entries, with_copies) if n not in first]
        write_pack(os.path.join(args.out, f"numora-{density}.pack"), now, clear, later)
        write_pack(os.path.join(args.out, f"numora-{density}-later.pack"), later, clear)
    with open(args.stamp, "w") as f:
        f.write("\n".join(sorted(os.listdir(common))) + "\n")


if __name__ == "__main__":
    main()
