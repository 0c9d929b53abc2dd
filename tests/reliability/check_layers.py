#!/usr/bin/env python3
"""The layers of the code, as layers.txt lists them: every #include of the
project's own headers points down the layers, the toolkit appears only where
a layer may use it (the widgets only in the window and the program), and the
operating system's headers only in platform/.

    check_layers.py [--layers FILE] ROOT

ROOT is the tree to check; FILE the layer list (by default the repository's
layers.txt, so that a tree of planted offenders is checked against the real
layers). A file belongs to the layer of its folder: one in a subfolder that
is no layer is an offence, as is one whose include leaves the layers.
Prints one line per offence and exits 1 when there is any.
"""
import argparse
import pathlib
import re
import sys

DEFAULT_LAYERS = pathlib.Path(__file__).resolve().parents[2] / "layers.txt"
# What a layer may use, from least to most.
USES = {"-": 0, "os": 0, "gui": 1, "widgets": 2}
USE_NAMES = {"-": "no toolkit", "os": "no toolkit"}
WIDGETS = {"QApplication", "QWidget", "QPushButton", "QLineEdit", "QMessageBox", "QFileDialog",
           "QLabel", "QMainWindow", "QDialog", "QStatusBar", "QSplitter", "QListWidget",
           "QTabWidget", "QScrollArea", "QPlainTextEdit", "QHBoxLayout", "QVBoxLayout",
           "QCheckBox", "QMenu", "QAction"}
SYSTEM = re.compile(r"(unistd|fcntl|dirent|dlfcn|pthread|sched|signal|windows)\.h$|(sys|linux)/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_layers(path):
    """{folder: (what it may use, the folders it may include)}, outside
    folders left out."""
    below, uses = {}, {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        folder, use, *under = line.split()
        if use == "any":
            continue
        uses[folder], below[folder] = use, under

    def reachable(folder):
        seen = set()
        for f in below[folder]:
            seen |= {f} | reachable(f)
        return seen

    return {f: (uses[f], reachable(f)) for f in below}


def toolkit_level(header):
    first = header.split("/")[0]
    if first in WIDGETS or header.startswith("QtWidgets"):
        return 2
    if re.match(r"Q[A-Z]\w*$", first) or first.startswith("Qt"):
        return 1
    return 0


def layer_of_header(header, layers):
    folder = header.rsplit("/", 1)[0] if "/" in header else ""
    return folder if folder in layers else None


def check_file(f, path, layer, layers):
    use, allowed = layers[layer]
    for number, line in enumerate(f.read_text(encoding="utf-8").splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        kind, header = m.groups()
        where = f"{path}:{number}: {layer}"
        if kind == '"':
            used = layer_of_header(header, layers)
            if used is None and header.split("/")[0] in {l.split("/")[0] for l in layers}:
                yield f"{where} includes {header} (no layer)"
            elif used is not None and used != layer and used not in allowed:
                yield f"{where} includes {header} ({used}, not below it)"
        elif SYSTEM.match(header) and use != "os":
            yield f"{where} includes <{header}>, a system header outside platform"
        elif toolkit_level(header) > USES[use]:
            yield f"{where} includes <{header}>, beyond what it may use ({USE_NAMES.get(use, use)})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--layers", default=DEFAULT_LAYERS)
    parser.add_argument("root")
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    layers = read_layers(args.layers)
    offences = []
    for top in sorted({l.split("/")[0] for l in layers}):
        for f in sorted((root / top).rglob("*")):
            if f.suffix not in (".cpp", ".hpp", ".h"):
                continue
            path = f.relative_to(root).as_posix()
            layer = f.parent.relative_to(root).as_posix()
            if layer not in layers:
                offences.append(f"{path}: in no layer (its folder is not in layers.txt)")
                continue
            offences.extend(check_file(f, path, layer, layers))
    for o in offences:
        print(o)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
