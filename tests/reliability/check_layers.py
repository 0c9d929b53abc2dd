#!/usr/bin/env python3
"""The layers of the libraries, as the build has them: every #include of
the project's own headers points down the layer order, and the toolkit
appears only where its target links it (the widgets only in the window and
main).

    check_layers.py ROOT

Prints one line per offence and exits 1 when there is any.
"""
import pathlib
import re
import sys

# target: (its files, as path prefixes; the targets it may include; the
# most of the toolkit it may include: none, gui or widgets)
BELOW_MODEL = ["platform", "eval", "numeric"]
TARGETS = {
    "platform": (["platform/"], [], "none"),
    "eval": (["eval/"], ["platform"], "none"),
    "numeric": (["numeric/"], ["platform", "eval"], "none"),
    "model": (["model/"], BELOW_MODEL, "none"),
    "chart": (["chart/surface.", "chart/recordingsurface.", "chart/axisscale.",
               "chart/ugraficador.", "chart/chartdraw."], BELOW_MODEL, "none"),
    "chart_qt": (["chart/qtsurface.", "chart/jpegexport.", "chart/vectorsurface.",
                  "chart/chartexport."], BELOW_MODEL + ["chart"], "gui"),
    "report": (["app/profiles.", "app/summary.", "app/messages.", "app/outputfolder."],
               BELOW_MODEL + ["model"], "none"),
    "profile_charts": (["app/profilecharts."], BELOW_MODEL + ["model", "chart", "report"],
                       "none"),
    "report_charts": (["app/report."], BELOW_MODEL + ["model", "chart", "chart_qt", "report",
                                                      "profile_charts"], "gui"),
    "cli": (["app/cli."], BELOW_MODEL + ["model", "chart", "chart_qt", "report", "profile_charts",
                                         "report_charts"], "gui"),
    "window": (["app/uborx_explorer.", "app/modelview."], BELOW_MODEL + ["model", "chart", "chart_qt", "report",
                                                        "profile_charts", "report_charts"],
               "widgets"),
    "python": (["python/"], BELOW_MODEL + ["model", "report"], "none"),
    "main": (["app/main."], BELOW_MODEL + ["model", "chart", "chart_qt", "report",
                                           "profile_charts", "report_charts", "cli", "window"],
             "widgets"),
}
LIBRARY_DIRS = ["platform", "eval", "numeric", "model", "chart", "app", "python"]
WIDGETS = {"QApplication", "QWidget", "QPushButton", "QLineEdit", "QMessageBox", "QFileDialog",
           "QLabel", "QMainWindow", "QDialog", "QStatusBar", "QSplitter", "QListWidget",
           "QTabWidget", "QScrollArea", "QPlainTextEdit", "QHBoxLayout", "QVBoxLayout", "QCheckBox", "QMenu", "QAction"}
LEVEL = {"none": 0, "gui": 1, "widgets": 2}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def target_of(path):
    for name, (prefixes, _, _) in TARGETS.items():
        if any(path.startswith(p) for p in prefixes):
            return name
    return None


def toolkit_level(header):
    first = header.split("/")[0]
    if first in WIDGETS or header.startswith("QtWidgets"):
        return 2
    if re.match(r"Q[A-Z]\w*$", first) or first.startswith("Qt"):
        return 1
    return 0


def main(root):
    root = pathlib.Path(root)
    offences = []
    for directory in LIBRARY_DIRS:
        for f in sorted((root / directory).glob("*")):
            if f.suffix not in (".cpp", ".hpp"):
                continue
            path = f.relative_to(root).as_posix()
            target = target_of(path)
            if target is None:
                offences.append(f"{path}: in no layer (add it to {pathlib.Path(__file__).name})")
                continue
            _, allowed, toolkit = TARGETS[target]
            for number, line in enumerate(f.read_text(encoding="utf-8").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, header = m.groups()
                if kind == '"' and header.split("/")[0] in LIBRARY_DIRS:
                    used = target_of(header)
                    if used != target and used not in allowed:
                        offences.append(f"{path}:{number}: {target} includes {header} "
                                        f"({used or 'no layer'})")
                elif kind == "<" and toolkit_level(header) > LEVEL[toolkit]:
                    offences.append(f"{path}:{number}: {target} includes <{header}>, "
                                    f"beyond its toolkit ({toolkit})")
    for o in offences:
        print(o)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
