#!/usr/bin/env python3
"""Synthesises one of the game's sound effects with sox.

    make_sounds.py --list          names of every sound, one a line
    make_sounds.py NAME OUT.wav    writes sound NAME (44.1 kHz, 16-bit, mono)

Each recipe below is a list of sox layers (a synth line and its effects); the layers are mixed,
optionally joined one after another, then normalised to a common peak so every effect sits at
the same loudness before the game applies its own gain. Change a number and rebuild.
"""

import os
import shutil
import subprocess
import sys
import tempfile

RATE = "44100"
PEAK_DB = "-1.5"  # headroom left after normalising, so nothing clips

# Merge sounds: a soft marimba-like note for each merged number, climbing a major pentatonic
# scale from C5, so bigger merges sound higher.
PENTATONIC = [0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24]
BASE_HZ = 523.25


def note_hz(step):
    return BASE_HZ * 2 ** (PENTATONIC[step] / 12.0)


def marimba(freq, length=0.42):
    # A fundamental, a quieter octave and a faint twelfth; a fast attack and a smooth decay.
    return [
        ["synth", "%.3f" % length, "sine", "%.2f" % freq, "fade", "q", "0.004", "%.3f" % length,
         "%.3f" % (length - 0.01), "gain", "-3"],
        ["synth", "%.3f" % (length * 0.5), "sine", "%.2f" % (freq * 2), "fade", "q", "0.003",
         "%.3f" % (length * 0.5), "%.3f" % (length * 0.5 - 0.01), "gain", "-13"],
        ["synth", "0.08", "sine", "%.2f" % (freq * 3), "fade", "q", "0.002", "0.08", "0.075", "gain", "-20"],
    ]


def wood(freq, length, brightness):
    # A knock: a short damped tone with a click of band-passed noise on top.
    return [
        ["synth", "%.3f" % length, "sine", "%.1f" % freq, "sine", "mix", "%.1f" % (freq * 2.76),
         "fade", "q", "0.001", "%.3f" % length, "%.3f" % (length - 0.004)],
        ["synth", "0.025", "pinknoise", "gain", "-10", "fade", "q", "0.0005", "0.025", "0.022",
         "bandpass", "%d" % brightness, "1.2q"],
    ]


RECIPES = {
    # A crisp, short tick for every button.
    "fx_click": {"layers": [
        ["synth", "0.045", "sine", "1750", "sine", "mix", "3500", "fade", "q", "0.001", "0.045", "0.04"],
        ["synth", "0.012", "whitenoise", "gain", "-8", "fade", "q", "0.0005", "0.012", "0.01",
         "highpass", "3000"],
    ]},
    # Letting go of a selection: a small falling blip.
    "fx_release": {"layers": [
        ["synth", "0.16", "sine", "720-380", "fade", "q", "0.004", "0.16", "0.13"],
    ]},
    # Screens sliding: a soft breath of filtered noise that swells and fades.
    "fx_whoosh": {"layers": [
        ["synth", "0.5", "pinknoise", "gain", "-6", "bandpass", "900", "0.7q", "fade", "h", "0.22", "0.5", "0.27",
         "tremolo", "3", "25"],
        ["synth", "0.5", "brownnoise", "gain", "-12", "lowpass", "700", "fade", "h", "0.25", "0.5", "0.24", "gain", "-6"],
    ]},
    # Camera shutter: a sharp click, a short gap and the lighter click of the blade closing.
    "fx_camera": {"sequence": [
        [["synth", "0.03", "whitenoise", "gain", "-6", "highpass", "1800", "fade", "q", "0.0005", "0.03", "0.027"],
         ["synth", "0.03", "sine", "2400", "fade", "q", "0.0005", "0.03", "0.028", "gain", "-10"]],
        [["synth", "0.05", "sine", "20", "gain", "-90"]],
        [["synth", "0.05", "whitenoise", "gain", "-10", "highpass", "1200", "lowpass", "7000", "fade", "q",
          "0.001", "0.05", "0.045"]],
    ]},
    # Tiles landing: four different woods, so repeated landings do not sound mechanical.
    "fx_wood1": {"layers": wood(420, 0.11, 1800)},
    "fx_wood2": {"layers": wood(510, 0.09, 2300)},
    "fx_wood3": {"layers": wood(610, 0.10, 2000)},
    "fx_wood4": {"layers": wood(340, 0.13, 1500)},
    # Reaching 11: a quick rising arpeggio that lands on a ringing major chord.
    "fx_victory": {"sequence": [
        marimba(note_hz(0), 0.14),
        marimba(note_hz(2), 0.14),
        marimba(note_hz(3), 0.14),
        marimba(note_hz(5), 0.16),
        marimba(note_hz(5), 0.9) + marimba(note_hz(2), 0.9) + marimba(note_hz(3), 0.9),
    ]},
}
for _n in range(1, 12):
    RECIPES["fx_number%d" % _n] = {"layers": marimba(note_hz(_n - 1))}


def sox(args):
    # -V1 keeps the build log to real failures; noise layers are turned down before they are
    # filtered, so no step clips.
    subprocess.run([os.environ.get("SOX", "sox"), "-V1"] + args, check=True)


def render_layers(layers, out, work):
    parts = []
    for i, layer in enumerate(layers):
        part = os.path.join(work, "layer%d_%s.wav" % (i, os.path.basename(out)))
        sox(["-n", "-r", RATE, "-b", "16", "-c", "1", part] + layer)
        parts.append(part)
    if len(parts) == 1:
        shutil.copyfile(parts[0], out)
    else:
        # -m mixes; sox scales each input by 1/n, so the sum never clips.
        sox(["-m"] + parts + [out])


def build(name, out):
    recipe = RECIPES[name]
    work = tempfile.mkdtemp(prefix=name + "_", dir=os.path.dirname(os.path.abspath(out)))
    try:
        raw = os.path.join(work, "raw.wav")
        if "layers" in recipe:
            render_layers(recipe["layers"], raw, work)
        else:
            pieces = []
            for i, layers in enumerate(recipe["sequence"]):
                piece = os.path.join(work, "piece%d.wav" % i)
                render_layers(layers, piece, work)
                pieces.append(piece)
            sox(pieces + [raw])
        tmp = os.path.join(work, "final.wav")
        sox([raw, "-r", RATE, "-b", "16", "-c", "1", tmp, "gain", "-n", PEAK_DB])
        os.replace(tmp, out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print("\n".join(sorted(RECIPES)))
        return 0
    if len(sys.argv) != 3 or sys.argv[1] not in RECIPES:
        print(__doc__, file=sys.stderr)
        return 2
    build(sys.argv[1], sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
