#!/usr/bin/env python3
"""Runs every sheet script of tools/gallery/ (in name order), each as

    python3 SCRIPT --src ASSETS --res RESOURCE_DIR --out GALLERY_DIR --rsvg RSVG_CONVERT

Each script writes its own PNG sheet into GALLERY_DIR; tools/gallery/_sheet.py offers the shared
drawing helpers.
"""

import argparse
import os
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--scripts", required=True)
    ap.add_argument("--src", required=True)
    ap.add_argument("--res", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--rsvg", default="rsvg-convert")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    failed = []
    for name in sorted(os.listdir(args.scripts)):
        if not name.endswith(".py") or name.startswith("_"):
            continue
        cmd = [sys.executable, os.path.join(args.scripts, name), "--src", args.src, "--res", args.res,
               "--out", args.out, "--rsvg", args.rsvg]
        if subprocess.run(cmd).returncode != 0:
            failed.append(name)
    for name in failed:
        print("gallery: %s failed" % name, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
