"""Checks an animated GIF of tilecast against the PNG frames of the same run:
as many frames, and every GIF frame, as a viewer composes it, equal to its
PNG frame in palette indices and in colours. Also checks that the GIF loops
and that every frame shows for the expected time.
    gif_check.py FILE.gif FRAMES_DIR DELAY_MS
Prints one line per fault and exits 1 when there is any."""
import os
import sys

from PIL import GifImagePlugin, Image, ImageChops

gifpath, framedir, delay = sys.argv[1], sys.argv[2], int(sys.argv[3])

# Pillow gives a frame after the first in RGB once a frame brings a palette
# of its own; the indices of each frame's rectangle are kept here as it is
# decoded, and laid over the frames before to compare indices too.
rects = []
pillow_load_end = GifImagePlugin.GifImageFile.load_end


def load_end(self):
    rects.append((self.dispose_extent, self._new(self.im).crop(self.dispose_extent)))
    pillow_load_end(self)


GifImagePlugin.GifImageFile.load_end = load_end
GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY



def asindices(im):
    return Image.frombytes("L", im.size, im.tobytes())


faults = []
pngs = sorted(f for f in os.listdir(framedir) if f.endswith(".png"))
gif = Image.open(gifpath)
if gif.info.get("loop") != 0:
    faults.append("the GIF does not loop for ever (loop %r)" % gif.info.get("loop"))
if gif.n_frames != len(pngs):
    faults.append("%d GIF frames, %d PNG frames" % (gif.n_frames, len(pngs)))
indices = Image.new("P", gif.size)
for n in range(min(gif.n_frames, len(pngs))):
    gif.seek(n)
    gif.load()
    extent, rect = rects[-1]
    indices.paste(rect, extent[:2])
    png = Image.open(os.path.join(framedir, pngs[n]))
    if gif.info.get("duration") != delay:
        faults.append("frame %d shows for %r ms" % (n, gif.info.get("duration")))
    if list(indices.getdata()) != list(png.getdata()):
        faults.append("frame %d: indices differ from %s" % (n, pngs[n]))
    if list(gif.convert("RGB").getdata()) != list(png.convert("RGB").getdata()):
        faults.append("frame %d: colours differ from %s" % (n, pngs[n]))
    # Only what changed is stored: the box around every pixel whose index or
    # colour differs from the frame before (one pixel when none does).
    if n == 0:
        want = (0, 0) + gif.size
    else:
        boxes = [ImageChops.difference(asindices(png), asindices(previous)).getbbox(),
                 ImageChops.difference(png.convert("RGB"), previous.convert("RGB")).getbbox()]
        boxes = [b for b in boxes if b]
        want = (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes)) if boxes else (0, 0, 1, 1)
    if tuple(extent) != want:
        faults.append("frame %d stores %r, changed: %r" % (n, tuple(extent), want))
    previous = png
for f in faults[:20]:
    print("FAIL:", f)
sys.exit(1 if faults else 0)
