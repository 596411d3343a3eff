#!/usr/bin/env python3
"""Splits the generated assets into what the page fetches.

  pack_assets.py --assets DIR --out DIR --sox SOX [--pngquant PNGQUANT] --densities x0.25,x0.35,...

Writes into --out:
  common/                 the files every page needs, preloaded by emcc's packager (numora.data):
                          the sounds (as 4-bit IMA ADPCM WAV, which SDL decodes: a quarter of the
                          bytes, and gzip does nothing for sampled sound), the bitmap font's metrics,
                          the pictures that have no copies, and, for every picture that has, its
                          PNG header alone: the engine reads a picture's size in points from the
                          full file's header whichever copy it decodes.
  numora-<density>.pack   one density's copies (numora-x1.pack: the full pictures, written over the
                          headers), fetched by the page for the device's pixel ratio.
A pack is a little-endian uint32 length, that many bytes of JSON ([{"path": "/assets/...",
"size": n}, ...]), then the files' bytes in that order.
"""
import argparse
import json
import os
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


def write_pack(out_path, entries):
    """entries: (path in the page's file system, bytes)."""
    index = json.dumps([{"path": p, "size": len(b)} for p, b in entries], separators=(",", ":")).encode()
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(struct.pack("<I", len(index)))
        f.write(index)
        for _, data in entries:
            f.write(data)
    os.replace(tmp, out_path)


def quantised(path, pngquant):
    """The picture through pngquant when that keeps it close (its own quality floor), else as is."""
    if not pngquant:
        return open(path, "rb").read()
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "q.png")
        result = subprocess.run([pngquant, "--quality=90-100", "--speed=1", "--strip", "--output", out, path],
                                capture_output=True)
        if result.returncode == 0 and os.path.exists(out) and os.path.getsize(out) < os.path.getsize(path):
            return open(out, "rb").read()
    return open(path, "rb").read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--assets", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--sox", required=True)
    parser.add_argument("--pngquant", default="")
    parser.add_argument("--densities", required=True)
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

    for density in densities:
        write_pack(os.path.join(args.out, f"numora-{density}.pack"),
                   [(f"/assets/{density}/{n}", quantised(os.path.join(args.assets, density, n), args.pngquant))
                    for n in with_copies])
    write_pack(os.path.join(args.out, "numora-x1.pack"),
               [(f"/assets/{n}", quantised(os.path.join(args.assets, n), args.pngquant)) for n in with_copies])
    with open(args.stamp, "w") as f:
        f.write("\n".join(sorted(os.listdir(common))) + "\n")


if __name__ == "__main__":
    main()
