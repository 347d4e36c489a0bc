#!/usr/bin/env python3
"""Builds the game's resource directory from the sources in assets/.

Pictures (SVG, static or written by generators) become a plain PNG at one pixel
per point and a "-hd" PNG at two; sound recipes become .ogg and .caf (or .wav for
the effects the game always loads as WAV); data files are copied; fonts come from
the Debian font packages. Only outputs older than their sources are rebuilt, and
the work runs in parallel. See assets/README.md for the conventions.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Effects that the game loads as ".wav" on every target.
FIXED_WAV = {"dryer_on", "shower", "shaver"}

# Resource name -> candidate font files of the Debian packages (first found wins).
FONTS = {
    "fonts/FredokaOne-Regular.ttf": ["comfortaa/Comfortaa-Bold.ttf"],
    "fonts/DejaVuSans.ttf": ["dejavu/DejaVuSans.ttf"],
    "fonts/DejaVuSans-Bold.ttf": ["dejavu/DejaVuSans-Bold.ttf"],
}
FONT_ROOTS = ["/usr/share/fonts/truetype", "/usr/share/fonts"]
BITMAP_FONT = ("open-sans/OpenSans-Regular.ttf", "fonts/open_sans_regular_64", 64)

SCALES = (("", 1), ("-hd", 2))
HREF = re.compile(r'(?:xlink:)?href\s*=\s*"([^"#][^"]*?)(?:#[^"]*)?"')


class BuildError(Exception):
    pass


def mtime(path):
    try:
        return os.stat(path).st_mtime_ns
    except FileNotFoundError:
        return None


def stale(outputs, inputs):
    """True when an output is missing or older than the newest input."""
    newest = max(mtime(p) or 0 for p in inputs)
    for out in outputs:
        t = mtime(out)
        if t is None or t < newest:
            return True
    return False


def hidden(rel):
    """Parts whose name starts with "_" are shared sources, never resources."""
    return any(part.startswith("_") for part in rel.split(os.sep))


def run(cmd, cwd=None):
    # No __pycache__ folders in the source tree from generators' helper modules.
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    proc = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if proc.returncode != 0:
        raise BuildError("%s failed (%d):\n%s" % (" ".join(cmd), proc.returncode, proc.stdout.strip()))


# Built files are read by whoever runs the game, not only by whoever built it.
BUILT_MODE = 0o644


def atomic_target(path):
    """A temporary file beside `path`, so that an interrupted step never leaves a fresh-looking output."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd, tmp = tempfile.mkstemp(prefix=".tmp-", suffix=os.path.splitext(path)[1], dir=os.path.dirname(path))
    os.close(fd)
    return tmp


def publish(tmp, path):
    """Moves a finished temporary file into place; mkstemp made it private to the builder."""
    os.chmod(tmp, BUILT_MODE)
    os.replace(tmp, path)


def make_readable(paths):
    """Outputs of earlier builds, or of tools that honour a strict umask, get the mode of built files."""
    for path in paths:
        if os.path.isfile(path) and os.stat(path).st_mode & 0o777 != BUILT_MODE:
            os.chmod(path, BUILT_MODE)


# ---------------------------------------------------------------- generators

INPUTS_LINE = re.compile(r"^#\s*inputs:\s*(.+)$", re.M)


def generator_deps(gen):
    """A generator is re-run when any file of its own folder changes (itself, a helper module, a
    source picture it reads), or any file under a folder it names on an "# inputs: DIR..." line."""
    folder = os.path.dirname(gen)
    deps = [os.path.join(folder, f) for f in sorted(os.listdir(folder))
            if os.path.isfile(os.path.join(folder, f))]
    with open(gen, encoding="utf-8") as f:
        for line in INPUTS_LINE.findall(f.read()):
            for rel in line.split():
                for root, _, files in os.walk(os.path.join(folder, rel)):
                    deps += [os.path.join(root, name) for name in sorted(files)]
    return deps


def run_generator(python, gen, outdir):
    """Runs the generator into a scratch folder, then moves over only the files whose content
    changed, so that a re-run re-renders just the pictures it really changed."""
    stamp = os.path.join(outdir, ".stamp")
    if not stale([stamp], generator_deps(gen)):
        return False
    scratch = outdir + ".new"
    if os.path.isdir(scratch):
        shutil.rmtree(scratch)
    os.makedirs(scratch)
    try:
        run([python, os.path.basename(gen), os.path.abspath(scratch)], cwd=os.path.dirname(gen))
        sync_tree(scratch, outdir)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    with open(stamp, "w"):
        pass
    return True


def sync_tree(source, dest):
    """Makes `dest` hold exactly the files of `source`, leaving unchanged files untouched."""
    wanted = set()
    for root, _, files in os.walk(source):
        for f in files:
            rel = os.path.relpath(os.path.join(root, f), source)
            wanted.add(rel)
            new, old = os.path.join(source, rel), os.path.join(dest, rel)
            if os.path.isfile(old):
                with open(new, "rb") as a, open(old, "rb") as b:
                    if a.read() == b.read():
                        continue
            os.makedirs(os.path.dirname(old), exist_ok=True)
            os.replace(new, old)
    for root, _, files in os.walk(dest):
        for f in files:
            rel = os.path.relpath(os.path.join(root, f), dest)
            if rel not in wanted and rel != ".stamp":
                os.remove(os.path.join(root, f))


# ------------------------------------------------------------------ pictures

def svg_size(path):
    """Width and height of the SVG's root element, in points."""
    root = ET.parse(path).getroot()
    def length(name):
        value = root.get(name)
        if value is None:
            raise BuildError("%s: the root element needs a %s" % (path, name))
        m = re.fullmatch(r"\s*([0-9.]+)\s*(pt|px)?\s*", value)
        if not m:
            raise BuildError("%s: %s must be a plain number of points, not %r" % (path, name, value))
        return float(m.group(1))
    return length("width"), length("height")


def pixels(points, scale):
    """Pixel size of a picture side: points x scale, halves rounded up."""
    return int(points * scale + 0.5)


def svg_deps(path, seen=None):
    """The SVG and every file it references by a relative href, recursively."""
    seen = seen if seen is not None else set()
    path = os.path.normpath(path)
    if path in seen:
        return seen
    seen.add(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for ref in HREF.findall(text):
        if re.match(r"^[a-z]+:", ref):      # data: and absolute URLs
            continue
        dep = os.path.join(os.path.dirname(path), ref)
        if not os.path.exists(dep):
            raise BuildError("%s: referenced file %s does not exist" % (path, ref))
        if dep.endswith(".svg"):
            svg_deps(dep, seen)
        else:
            seen.add(os.path.normpath(dep))
    return seen


def render_picture(rsvg, svg, res_path, out_root):
    """Renders one SVG to its plain and -hd PNG; returns the outputs."""
    stem = os.path.join(out_root, res_path[:-len(".png")])
    outputs = [stem + suffix + ".png" for suffix, _ in SCALES]
    if not stale(outputs, sorted(svg_deps(svg))):
        return outputs, False
    w, h = svg_size(svg)
    for (suffix, scale), out in zip(SCALES, outputs):
        tmp = atomic_target(out)
        try:
            run([rsvg, "-w", str(pixels(w, scale)), "-h", str(pixels(h, scale)), "-o", tmp, svg])
            publish(tmp, out)
        finally:
            if os.path.exists(tmp):
                os.remove(tmp)
    return outputs, True


def collect_pictures(src, gen_root, generators):
    """Resource path -> SVG source, from the static sources and the generators' outputs."""
    pictures = {}
    def add(res, svg):
        if res in pictures:
            raise BuildError("%s is made by both %s and %s" % (res, pictures[res], svg))
        pictures[res] = svg
    for root, dirs, files in os.walk(src):
        rel_root = os.path.relpath(root, src)
        if rel_root.split(os.sep)[0] in ("sounds", "data"):
            continue
        for f in files:
            rel = os.path.normpath(os.path.join(rel_root, f))
            if f.endswith(".svg") and not hidden(rel):
                add(rel[:-4] + ".png", os.path.join(root, f))
    for gen in generators:
        outdir = generator_outdir(src, gen_root, gen)
        for root, dirs, files in os.walk(outdir):
            for f in files:
                if f.endswith(".svg"):
                    rel = os.path.relpath(os.path.join(root, f), outdir)
                    if not hidden(rel):
                        add(rel[:-4] + ".png", os.path.join(root, f))
    return pictures


def generator_outdir(src, gen_root, gen):
    return os.path.join(gen_root, "generated", os.path.relpath(gen, src)[:-len(".gen.py")])


# -------------------------------------------------------------------- sounds

SOURCE_LINE = re.compile(r'^\s*(?:source|\.)\s+(.*)$', re.M)
SCRIPT_NAME = re.compile(r'([A-Za-z0-9_.-]+\.sh)\b')


def sound_sources(folder):
    """(recipes, helpers): helpers are the files whose name starts with "_" and the scripts that
    another script sources; every other ".sh" file is the recipe of the sound of its name."""
    names = sorted(os.listdir(folder))
    sourced = set()
    for f in names:
        if f.endswith(".sh"):
            with open(os.path.join(folder, f), encoding="utf-8") as fh:
                for line in SOURCE_LINE.findall(fh.read()):
                    sourced.update(SCRIPT_NAME.findall(line))
    helpers = [f for f in names if f.startswith("_") or f in sourced]
    recipes = [f for f in names if f.endswith(".sh") and f not in helpers]
    return [os.path.join(folder, f) for f in recipes], [os.path.join(folder, f) for f in helpers]


def build_sound(sox, recipe, helpers, gen_root, out_root):
    stem = os.path.basename(recipe)[:-len(".sh")]
    wav = os.path.join(gen_root, "sounds", stem + ".wav")
    deps = [recipe] + helpers
    built = False
    if stale([wav], deps):
        tmp = atomic_target(wav)
        try:
            run(["bash", os.path.basename(recipe), os.path.abspath(tmp)], cwd=os.path.dirname(recipe))
            publish(tmp, wav)
        finally:
            if os.path.exists(tmp):
                os.remove(tmp)
        built = True
    exts = [".wav"] if stem in FIXED_WAV else [".ogg", ".caf"]
    outputs = [os.path.join(out_root, "sounds", stem + ext) for ext in exts]
    for out in outputs:
        if stale([out], [wav]):
            tmp = atomic_target(out)
            try:
                args = ["-b", "16"] if out.endswith((".wav", ".caf")) else []
                run([sox, wav] + args + [tmp])
                publish(tmp, out)
            finally:
                if os.path.exists(tmp):
                    os.remove(tmp)
            built = True
    return outputs, built


# --------------------------------------------------------------- data, fonts

def copy_if_stale(source, dest):
    if not stale([dest], [source]):
        return False
    tmp = atomic_target(dest)
    shutil.copyfile(source, tmp)
    publish(tmp, dest)
    return True


def find_font(candidates):
    for root in FONT_ROOTS:
        for rel in candidates:
            path = os.path.join(root, rel)
            if os.path.exists(path):
                return path
        for dirpath, _, files in os.walk(root):
            for rel in candidates:
                if os.path.basename(rel) in files:
                    return os.path.join(dirpath, os.path.basename(rel))
    raise BuildError("font not found: %s (run scripts/install-deps)" % ", ".join(candidates))


def build_bitmap_font(tool, out_root):
    font_file, res_stem, size = BITMAP_FONT
    font = find_font([font_file])
    stem = os.path.join(out_root, res_stem)
    outputs = [stem + ".png", stem + ".json"]
    if not stale(outputs, [font, tool]):
        return outputs, False
    os.makedirs(os.path.dirname(stem), exist_ok=True)
    run([tool, font, str(size), stem])
    return outputs, True


# ---------------------------------------------------------------------- main

def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True, help="the assets/ folder")
    ap.add_argument("--gen", required=True, help="folder for intermediate files")
    ap.add_argument("--out", required=True, help="the resource directory")
    ap.add_argument("--fontpage", help="the fontpage tool; without it the bitmap font is skipped")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--rsvg", default="rsvg-convert")
    ap.add_argument("--sox", default="sox")
    ap.add_argument("--python", default=sys.executable)
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()

    src = os.path.normpath(args.src)
    os.makedirs(args.gen, exist_ok=True)
    os.makedirs(args.out, exist_ok=True)
    errors = []
    produced = set()
    counts = {"built": 0}

    def settle(futures):
        for fut in concurrent.futures.as_completed(futures):
            try:
                outputs, built = fut.result()
                produced.update(os.path.abspath(o) for o in outputs)
                counts["built"] += bool(built)
            except (BuildError, ET.ParseError, OSError) as e:
                errors.append("%s: %s" % (futures[fut], e))

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        generators = sorted(
            os.path.join(root, f) for root, _, files in os.walk(src) for f in files if f.endswith(".gen.py"))
        futures = {pool.submit(lambda g=g: ([], run_generator(args.python, g, generator_outdir(src, args.gen, g)))): g
                   for g in generators}
        settle(futures)
        if errors:
            return report(errors)

        futures = {}
        for res, svg in sorted(collect_pictures(src, args.gen, generators).items()):
            futures[pool.submit(render_picture, args.rsvg, svg, res, args.out)] = svg

        sound_dir = os.path.join(src, "sounds")
        if os.path.isdir(sound_dir):
            recipes, helpers = sound_sources(sound_dir)
            for recipe in recipes:
                futures[pool.submit(build_sound, args.sox, recipe, helpers, args.gen, args.out)] = recipe

        data_dir = os.path.join(src, "data")
        for root, _, files in os.walk(data_dir):
            for f in files:
                source = os.path.join(root, f)
                dest = os.path.join(args.out, os.path.relpath(source, data_dir))
                futures[pool.submit(lambda s=source, d=dest: ([d], copy_if_stale(s, d)))] = source

        for res, candidates in FONTS.items():
            dest = os.path.join(args.out, res)
            futures[pool.submit(lambda c=candidates, d=dest: ([d], copy_if_stale(find_font(c), d)))] = res
        if args.fontpage:
            futures[pool.submit(build_bitmap_font, args.fontpage, args.out)] = BITMAP_FONT[1]
        settle(futures)

    if errors:
        return report(errors)
    remove_stale_outputs(args.gen, args.out, produced)
    make_readable(produced)
    if not args.quiet:
        print("resources: %d of %d items rebuilt" % (counts["built"], len(futures) + len(generators)))
    return 0


def remove_stale_outputs(gen, out, produced):
    """Deletes what an earlier build made and this one no longer makes (renamed or removed sources)."""
    record = os.path.join(gen, "outputs.json")
    try:
        with open(record) as f:
            before = set(os.path.abspath(p) for p in json.load(f))
    except (FileNotFoundError, ValueError):
        before = set()
    for path in sorted(before - produced):
        if os.path.isfile(path) and os.path.commonpath([os.path.abspath(path), os.path.abspath(out)]) == os.path.abspath(out):
            os.remove(path)
    with open(record, "w") as f:
        json.dump(sorted(produced), f, indent=0)


def report(errors):
    for e in errors:
        print("resources: error: " + e, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
