"""The Debian package made from the release build, and what it installs
(#39): its files, fields and lintian's view of it; the manual page and the
bash completion against the program's own --help; the model file type as
the desktop (gio) and the toolkit (QMimeDatabase) see it; and `cmake
--install`, which installs the package's set plus the Python module."""

import gzip
import os
import pathlib
import re
import shutil
import struct
import subprocess

import pytest

BINARY_DIR = pathlib.Path(os.environ["BORX_BINARY_DIR"])
SOURCE_DIR = pathlib.Path(os.environ["BORX_SOURCE_DIR"])
MIME_TYPE = os.environ["BORX_MIME_TYPE"]
VERSION = os.environ["BORX_VERSION"]
PYTHON_MODULE = os.environ["BORX_PYTHON_MODULE"] == "ON"
CMAKE = os.environ["BORX_CMAKE"]
CPACK = os.environ["BORX_CPACK"]

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
PACKAGE_FILES = [
    "usr/bin/borx-explorer",
    "usr/share/applications/borx-explorer.desktop",
    "usr/share/icons/hicolor/scalable/apps/borx-explorer.svg",
    *[f"usr/share/icons/hicolor/{s}x{s}/apps/borx-explorer.png" for s in ICON_SIZES],
    "usr/share/man/man1/borx-explorer.1.gz",
    "usr/share/bash-completion/completions/borx-explorer",
    "usr/share/mime/packages/borx-explorer.xml",
    "usr/share/metainfo/org.borx_explorer.explorer.metainfo.xml",
    "usr/share/doc/borx-explorer/copyright",
    "usr/share/doc/borx-explorer/changelog.gz",
    "usr/share/doc/borx-explorer/README.md.gz",
]
OPTION = re.compile(r"(?<![\w-])(-[a-zA-Z]|--[a-z][a-z-]*)(?![\w-])")


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


@pytest.fixture(scope="session")
def package(tmp_path_factory):
    """The .deb made by CPack from the build, and its files unpacked."""
    out = tmp_path_factory.mktemp("package")
    made = run([CPACK, "-G", "DEB", "--config", BINARY_DIR / "CPackConfig.cmake", "-B", out])
    assert made.returncode == 0, made.stdout + made.stderr
    (deb,) = out.glob("borx-explorer_*.deb")
    root = out / "root"
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return deb, root


@pytest.fixture(scope="session")
def listed(package):
    """The package's files and folders as dpkg-deb -c lists them, without
    the leading "./" and the trailing "/"."""
    listing = run(["dpkg-deb", "-c", package[0]], check=True).stdout
    return [line.split(maxsplit=5)[5].split(" -> ")[0][2:].rstrip("/")
            for line in listing.splitlines()]


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name], check=True).stdout.strip()


@pytest.fixture(scope="session")
def helps(package):
    """The packaged program's --help, report --help and info --help, by
    command."""
    program = package[1] / "usr/bin/borx-explorer"
    env = {**os.environ, "QT_QPA_PLATFORM": "offscreen"}
    texts = {}
    for command in ["", "report", "info"]:
        r = run([program, *command.split(), "--help"], env=env)
        assert r.returncode == 0, r.stderr
        texts[command] = r.stdout
    return texts


def test_the_package_holds_the_program_and_its_desktop_files(package, listed):
    files = [f for f in listed if (package[1] / f).is_file()]
    assert sorted(files) == sorted(PACKAGE_FILES)
    assert os.access(package[1] / "usr/bin/borx-explorer", os.X_OK)


def test_the_package_installs_under_usr_only_and_names_no_build_folder(package, listed):
    build_paths = [str(BINARY_DIR).lstrip("/"), str(SOURCE_DIR).lstrip("/"), "_CPack_Packages"]
    for path in listed:
        assert path == "usr" or path.startswith("usr/"), path
        assert not path.startswith("usr/local"), path
        assert not any(p in path for p in build_paths), path
    # The Python module is the wheel's, not the package's.
    assert not any("python" in path or "_borx" in path for path in listed)
    program = (package[1] / "usr/bin/borx-explorer").read_bytes()
    for folder in [BINARY_DIR, SOURCE_DIR]:
        assert str(folder).encode() not in program, folder


def test_the_program_is_stripped_and_runs(package):
    program = package[1] / "usr/bin/borx-explorer"
    assert "not stripped" not in run(["file", "-L", program], check=True).stdout
    assert run([program, "--version"], check=True).stdout == f"borx-explorer {VERSION}\n"


@pytest.mark.parametrize("size", ICON_SIZES)
def test_each_icon_has_the_size_of_its_folder(package, size):
    icon = package[1] / f"usr/share/icons/hicolor/{size}x{size}/apps/borx-explorer.png"
    png = icon.read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
    assert struct.unpack(">II", png[16:24]) == (size, size)


def test_the_package_is_named_and_versioned_as_the_project(package):
    assert field(package[0], "Package") == "borx-explorer"
    assert field(package[0], "Version") == VERSION
    assert package[0].name.startswith(f"borx-explorer_{VERSION}_")


def test_the_description_has_a_summary_and_an_extended_text(package):
    summary, *extended = field(package[0], "Description").splitlines()
    assert summary and len(summary) <= 80
    assert len(extended) >= 3 and any("MIT" in line for line in extended)
    assert re.fullmatch(r".+ <[^@ ]+@[^@ ]+>", field(package[0], "Maintainer"))


def test_the_dependencies_are_computed_plus_the_chart_font(package):
    depends = [d.strip().split()[0] for d in field(package[0], "Depends").split(",")]
    assert "libqt6widgets6" in depends and "libc6" in depends
    assert "fonts-dejavu-core" in depends


def test_qts_spanish_translation_is_recommended(package):
    recommends = [r.strip() for r in field(package[0], "Recommends").split(",")]
    assert recommends == ["qt6-translations-l10n"]


def test_the_copyright_is_the_mit_licence(package):
    copyright = (package[1] / "usr/share/doc/borx-explorer/copyright").read_text()
    assert copyright == (SOURCE_DIR / "LICENSE").read_text()
    assert "Copyright (c) 2026 the BORX model explorer authors\n" in copyright
    assert copyright.startswith("MIT License\n")


def test_the_changelog_names_this_version(package):
    changelog = package[1] / "usr/share/doc/borx-explorer/changelog.gz"
    top = gzip.decompress(changelog.read_bytes()).decode().splitlines()[0]
    assert top.startswith(f"borx-explorer ({VERSION}) ")


def test_lintian_finds_no_error_or_warning(package):
    r = run(["lintian", "--tag-display-limit", "0", package[0]])
    tags = [line for line in r.stdout.splitlines() if re.match(r"[EW]: ", line)]
    assert tags == []
    assert r.returncode == 0, r.stdout + r.stderr


def test_the_desktop_entry_validates_and_lists_the_model_type(package):
    entry = package[1] / "usr/share/applications/borx-explorer.desktop"
    r = run(["desktop-file-validate", entry])
    assert r.returncode == 0 and r.stdout == "", r.stdout + r.stderr
    # The models alone: not every text file (#57).
    assert "\nMimeType=text/x-borx-model;\n" in entry.read_text()


def test_the_metainfo_validates(package):
    metainfo = package[1] / "usr/share/metainfo/org.borx_explorer.explorer.metainfo.xml"
    r = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
    assert r.returncode == 0, r.stdout + r.stderr
    text = metainfo.read_text()
    assert "<project_license>MIT</project_license>" in text
    assert f'<release version="{VERSION}" ' in text


@pytest.fixture(scope="session")
def man_page(package):
    return gzip.decompress((package[1] / "usr/share/man/man1/borx-explorer.1.gz").read_bytes())


def test_the_man_page_has_no_groff_warning(man_page):
    r = subprocess.run(["groff", "-ww", "-z", "-man"], input=man_page, capture_output=True)
    assert r.returncode == 0 and r.stderr == b"", r.stderr.decode()
    assert re.search(rf'^\.TH .* "borx\\-explorer {re.escape(VERSION)}" '.encode(), man_page, re.M)


@pytest.fixture(scope="session")
def man_text(man_page):
    r = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou"], input=man_page, capture_output=True,
                       check=True)
    return r.stdout.decode()


@pytest.mark.parametrize("section", ["SYNOPSIS", "COMMANDS", "OPTIONS", "FILES", "EXIT STATUS",
                                     "ENVIRONMENT", "DIAGNOSTICS", "EXAMPLES"])
def test_the_man_page_has_the_section(man_text, section):
    assert re.search(rf"^{section}$", man_text, re.M)


@pytest.mark.parametrize("command", ["", "report", "info"])
def test_every_option_of_the_help_is_in_the_man_page(helps, man_text, command):
    options = set(OPTION.findall(helps[command]))
    assert options
    assert {o for o in options if not re.search(rf"(?<![\w-]){o}(?![\w-])", man_text)} == set()


# Every diagnostic the program's tests know, as the manual page writes it:
# {PLACEHOLDER} stands for what varies (a file, a number, the system's
# reason). Each must be in the manual page, and each line the packaged
# program prints in the cases below must be one of them.
DIAGNOSTICS = [
    # Bad usage, each followed by the hint.
    "unknown command or missing model '{WORD}'",
    "unknown command '{WORD}'",
    "unknown option '{OPTION}'",
    "missing value after '{OPTION}'",
    "unexpected value after '{OPTION}'",
    "--format '{LIST}': unknown format '{NAME}' (use jpg, png, svg, pdf or csv)",
    "--format '{LIST}': an empty format (use jpg, png, svg, pdf or csv)",
    "--jobs needs a number of 1 or more, not '{N}'",
    "--jobs '{N}' is too large (at most 2147483647)",
    "the output folder '' is empty",
    "HOME is not set, so there is no $HOME/basura/: give the output folder with -o DIR",
    "the standard input '-' can be read only once (a file named - is ./-)",
    "report needs at least one model file",
    "info needs a model file",
    "info takes one model file, not also '{MODEL}'",
    "--per-model '{HOW}': unknown way to name the folders (use stem, parent or path)",
    "--axis-warnings '{HOW}': unknown choice (use each, summary or none)",
    "Try 'borx-explorer --help'.",
    "Try 'borx-explorer {COMMAND} --help'.",
    # Errors.
    "cannot open the window: no display (use 'borx-explorer report' without one)",
    "{FILE}: Synthesizer data, file NOT found:{FILE}",
    '{FILE}: Cannot open file "{FILE}": Is a directory',
    "{FILE}: this is a binary model cache, not a model text; give the text it was made from",
    "{FILE}: the file changed while it was read ({N} bytes when opened, {M} now)",
    "{FILE}:1: The file is encoded in UTF-16 (it starts with a byte order mark): that encoding is "
    "not supported",
    '{FILE}:{LINE}: "{TEXT}" is an invalid integer',
    '{FILE}:{LINE}: Error: cannot evaluate "{TEXT}" to a real number ({WHY} at character {N})',
    "{FILE}:{LINE}: Range check error (the field is longer than 65,534 characters)",
    "{FILE}:{LINE}: Line longer than 64 MiB",
    '{FILE}: Cannot read "{FILE}": it is not a regular file and holds more than 1024 MiB; read it '
    "from a file",
    "{FILE}: The model has {N} matrix rows without columns (the limit is 65536)",
    "{MODEL}: The series \"{NAME}\" cannot name a file: it holds '/', '\\' or a control "
    "character",
    '{MODEL}: The series "{START}..." cannot name a file: its name has {N} bytes and the most '
    "is {M}",
    "{MODEL}: series {NAME}: its charts would replace those that {EARLIER} wrote (--per-model "
    "gives each model a folder of its own); nothing of this model is written",
    "{MODEL}: its files would go to the folder {NAME}/ of {EARLIER}; nothing of this model is "
    "written",
    "{DIR}: Not a directory",
    "{DIR}: is a link to a missing folder: {TARGET}",
    "{HOME}: the home folder (HOME) does not exist, so {HOME}/basura is not made",
    "write error: {REASON}",
    # Warnings.
    "{FILE}.bin: cache not written: {REASON}",
    "a sample does not fit its 16-bit code ({REASON})",
    "it is the model file itself",
    "{FILE}.bin: cache not used: {REASON}",
    "Damaged or incomplete model cache, byte {N}: ...",
    "Cannot open the cache: it is not a regular file",
    "it changed while it was read",
    "it is dated {N} s after the current time",
    "{FILE}.bin: cache not written: the model file changed while the cache was written",
    "{MODEL}: the model file is dated {N} s after the current time: no cache can serve it until "
    "then",
    "{MODEL}: series {NAME}: {CHART} chart: values down to {LOWEST} lie below its y axis ({MIN} to "
    "{MAX})",
    "{MODEL}: series {NAME}: {CHART} chart: values up to {HIGHEST} lie above its y axis ({MIN} to "
    "{MAX})",
    "{MODEL}: series {NAME}: {CHART} chart: values from {LOWEST} to {HIGHEST} lie outside its y "
    "axis ({MIN} to {MAX})",
    "series {NAME}: values down to {LOWEST} lie below its y axis ({MIN} to {MAX}) in {N} of {M} "
    "models",
    "series {NAME}: values up to {HIGHEST} lie above its y axis ({MIN} to {MAX}) in {N} of {M} "
    "models",
    "series {NAME}: values from {LOWEST} to {HIGHEST} lie outside its y axis ({MIN} to {MAX}) in "
    "{N} of {M} models",
    "{FILE}: the same file as {FIRST}, reported once",
    "only {N} of {M} threads could be started ({REASON})",
    # The closing line of a run of several models.
    "{N} models: {R} reported, none failed",
    "{N} models: {R} reported, {F} failed ({MODELS})",
]
# What a diagnostic may end with, each in the manual page too: the cause of
# a structural fault of a model, after "; " inside the message's parentheses
# or in parentheses of its own, and the count of the axis warnings not told
# each at the end of a run's closing line.
ENDINGS = [
    ("cause", "the line holds {N} samples, where the header's line {L} announces {S}"),
    ("cause", "the file ends at step {J} of series {I} ({NAME}), of the {S} the header's line {L} "
     "announces"),
    ("cause", 'line {L} begins with "{TEXT}" where step {J} of series {I} was expected'),
    ("cause", 'the line begins with "{TEXT}" where step {J} of series {I} was expected'),
    ("cause", "the file may not be a BORX model text: it has no version line"),
    ("count", "; axis warnings summed up by series: {K}"),
    ("count", "; axis warnings left out: {K}"),
]
PLACEHOLDER = re.compile(r"\{[A-Z]+\}")


def as_written(diagnostic):
    return PLACEHOLDER.sub(lambda m: m.group()[1:-1], diagnostic)


def as_pattern(diagnostic):
    """What varies is one character or more; a field's TEXT may be empty (a
    line that ends before the field)."""
    parts = PLACEHOLDER.split(diagnostic)
    holders = PLACEHOLDER.findall(diagnostic) + [""]
    return re.compile("".join(re.escape(p) + ("(.*)" if h == "{TEXT}" else "(.+)" if h else "")
                              for p, h in zip(parts, holders)))


def without_ending(message):
    """The message without the ending of ENDINGS it has, if any."""
    for kind, ending in ENDINGS:
        p = as_pattern(ending).pattern
        forms = [(rf"(.*)\(((?:(?!\().)*); {p}\)", r"\1(\2)"), (rf"(.*) \({p}\)", r"\1")]
        if kind == "count":
            forms = [(rf"(.*){p}", r"\1")]
        for form, kept in forms:
            if m := re.fullmatch(form, message):
                return m.expand(kept)
    return message


def described(message):
    """The diagnostics a message printed by the program is: what follows
    "borx-explorer: " (and "warning: "), whole but for an ending of ENDINGS,
    or the reason of a cache warning."""
    return [d for d in DIAGNOSTICS if as_pattern(d).fullmatch(without_ending(message))]


@pytest.fixture(scope="session")
def man_paragraphs(man_page):
    """The manual page as a terminal shows it (UTF-8, no highlighting), a
    paragraph a string, its lines joined and its spaces collapsed."""
    r = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou"], input=man_page,
                       capture_output=True, check=True)
    text = r.stdout.decode().translate({0x2010: "-", 0x2212: "-", 0x2019: "'", 0x2018: "'"})
    return [" ".join(p.split()) for p in re.split(r"\n\s*\n", text)]


@pytest.mark.parametrize("diagnostic", DIAGNOSTICS + [e for _, e in ENDINGS])
def test_the_man_page_describes_the_diagnostic(man_paragraphs, diagnostic):
    assert any(as_written(diagnostic) in p for p in man_paragraphs)


# The diagnostics the README used to give as examples, each as the program
# prints it now (in English).
FORMER_README_DIAGNOSTICS = [
    "borx-explorer: m.txt: Synthesizer data, file NOT found:m.txt",
    "borx-explorer: unknown command or missing model 'reprot'",
    "Try 'borx-explorer --help'.",
    "borx-explorer: cannot open the window: no display (use 'borx-explorer report' without one)",
    "borx-explorer: warning: ./m1.txt: the same file as m1.txt, reported once",
    "borx-explorer: write error: No space left on device",
    "borx-explorer: m.bin: this is a binary model cache, not a model text; give the text it was "
    "made from",
    "borx-explorer: m.txt: the file changed while it was read (4096 bytes when opened, 8192 now)",
    "borx-explorer: m.txt:10: Range check error (the field is longer than 65,534 characters)",
    "borx-explorer: warning: m.bin: cache not written: Permission denied",
    "borx-explorer: warning: m.bin: cache not used: Damaged or incomplete model cache, byte 4: "
    "step count: data missing (3 bytes left)",
    "borx-explorer: warning: m.txt: series TMP_Seattle: annual chart: values down to -2.25417 lie "
    "below its y axis (0 to 35)",
    "borx-explorer: warning: m.txt: series VEL_a: seasonal chart: values up to 25 lie above its y "
    "axis (-12 to 12)",
    "borx-explorer: warning: m.txt: series TMP_a: annual chart: values from -50 to 100 lie outside "
    "its y axis (0 to 35)",
    "borx-explorer: warning: only 3 of 15 threads could be started (Resource temporarily "
    "unavailable)",
]


def message_of(line):
    """A line of stderr without the program's name and "warning: "."""
    assert line.startswith("borx-explorer: ") or line.startswith("Try 'borx-explorer "), line
    return line.removeprefix("borx-explorer: ").removeprefix("warning: ")


@pytest.mark.parametrize("line", FORMER_README_DIAGNOSTICS)
def test_each_diagnostic_the_readme_gave_is_one_the_man_page_describes(line):
    assert described(message_of(line)), line


def year_model(names, samples=(10, 20)):
    """A model of a year of hourly steps, each series' steps the same
    samples, one filter block."""
    lines = ["libre", f"NSeries {len(names)}", "NPasos 8760", f"NMuestras {len(samples)}",
             "NOtro 0"]
    for name in names:
        lines += [f"serie {name}", "ign"] + ["p x " + " ".join(map(str, samples))] * 8760
    lines += ["ign", "ign", "NCOLSB 1", "ign", "sin", "ign"]
    for i in range(len(names)):
        lines.append("f x x " + " ".join("1" if i == j else "0" for j in range(len(names)))
                     + " | 0.5")
    return "\n".join(lines + ["ign", ""])


@pytest.fixture(scope="session")
def faulty(tmp_path_factory):
    """A folder of models, each with what one diagnostic is about."""
    d = tmp_path_factory.mktemp("diagnostics")
    (d / "m.txt").write_text(year_model(["TMP_a"]))
    (d / "copy.txt").write_text(year_model(["TMP_a"]))
    for folder in ["a", "b", "carpeta"]:
        (d / folder).mkdir()
        (d / folder / "m.txt").write_text(year_model(["TMP_a"]))
    (d / "outside.txt").write_text(year_model(["TMP_a"], (-50, 100)))
    (d / "below.txt").write_text(year_model(["TMP_a"], (-50, 10)))
    (d / "above.txt").write_text(year_model(["TMP_a"], (10, 100)))
    (d / "control.txt").write_text(year_model(["TMP_\x1b[31m"]))
    (d / "long.txt").write_text(year_model(["TMP_" + "x" * 300]))
    (d / "wide.txt").write_text(year_model(["TMP_a"], ("1E9999", 1)))
    (d / "integer.txt").write_text(year_model(["TMP_a"]).replace("NPasos 8760", "NPasos tres"))
    (d / "hello.txt").write_text("hello world\n")
    (d / "samples.txt").write_text(year_model(["TMP_a"]).replace("NMuestras 2", "NMuestras 3"))
    (d / "expression.txt").write_text(year_model(["TMP_a"]).replace("p x 10 20", "p x (7 20", 1))
    (d / "field.txt").write_text(year_model(["TMP_a"]).replace("p x 10 20", "p x 1" + "0" * 70000,
                                                              1))
    (d / "model.bin").write_text(year_model(["TMP_a"]))
    (d / "utf16.txt").write_bytes(b"\xff\xfeN\0S\0")
    (d / "file").write_text("x")
    (d / "link").symlink_to(d / "nowhere")
    # A cache newer than its text that is damaged, and one that is a FIFO.
    for name in ["damaged", "fifo"]:
        (d / f"{name}.txt").write_text(year_model(["TMP_a"]))
        os.utime(d / f"{name}.txt", (1600000000, 1600000000))
    (d / "damaged.bin").write_text("damaged")
    os.mkfifo(d / "fifo.bin")
    return d


def diagnostic(fragment):
    """The one entry of DIAGNOSTICS that holds fragment."""
    (d,) = [d for d in DIAGNOSTICS if fragment in d]
    return d


def usage(fragment, command=True):
    """A usage error and its hint: the command's own --help, or the program's."""
    return [diagnostic(fragment), diagnostic("{COMMAND} --help" if command else "'borx-explorer --help'")]


NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None}
# The manual page's language, the system's reasons too (whatever the locale
# of the test run).
ENGLISH = {**{k: v for k, v in os.environ.items() if k != "LANGUAGE"}, "LC_ALL": "C.UTF-8"}
# The cases: the arguments, the environment's changes (None: unset), the
# exit status and the diagnostics printed, in order.
CASES = [
    (["reprot"], {}, 2, usage("or missing model", command=False)),
    (["nope", "m.txt"], {}, 2, usage("unknown command '", command=False)),
    (["report", "--per-model=site", "m.txt"], {}, 2, usage("unknown way to name")),
    (["report", "--axis-warnings", "few", "m.txt"], {}, 2, usage("unknown choice")),
    (["report", "--bogus", "m.txt"], {}, 2, usage("unknown option")),
    (["report", "m.txt", "-o"], {}, 2, usage("missing value")),
    (["info", "--no-cache=1", "m.txt"], {}, 2, usage("unexpected value")),
    (["report", "--format", "jpg,gif", "m.txt"], {}, 2, usage("unknown format")),
    (["report", "--format", "png,,pdf", "m.txt"], {}, 2, usage("an empty format")),
    (["report", "--jobs", "0", "m.txt"], {}, 2, usage("1 or more")),
    (["report", "--jobs", "99999999999", "m.txt"], {}, 2, usage("too large")),
    (["report", "-o", "", "m.txt"], {}, 2, usage("folder '' is empty")),
    (["report", "m.txt"], {"HOME": None}, 2, usage("HOME is not set")),
    (["report", "-o", "o", "-", "-"], {}, 2, usage("read only once")),
    (["report", "-o", "o"], {}, 2, usage("at least one model")),
    (["info"], {}, 2, usage("info needs")),
    (["info", "m.txt", "copy.txt"], {}, 2, usage("not also")),
    (["m.txt"], NO_DISPLAY, 1, [diagnostic("no display")]),
    (["info", "nada.txt"], {}, 1, [diagnostic("file NOT found")]),
    (["info", "carpeta"], {}, 1, [diagnostic("Is a directory")]),
    (["info", "utf16.txt"], {}, 1, [diagnostic("UTF-16")]),
    (["info", "integer.txt"], {}, 1, [diagnostic("invalid integer")]),
    (["info", "hello.txt"], {}, 1, [diagnostic("invalid integer")]),
    (["info", "samples.txt"], {}, 1, [diagnostic("cannot evaluate")]),
    (["info", "expression.txt"], {}, 1, [diagnostic("cannot evaluate")]),
    (["info", "field.txt"], {}, 1, [diagnostic("65,534")]),
    (["info", "/dev/zero"], {}, 1, [diagnostic("64 MiB")]),
    (["report", "-q", "-o", "o1", "control.txt"], {}, 1, [diagnostic("a control")]),
    (["report", "-q", "-o", "o2", "long.txt"], {}, 1, [diagnostic("its name has")]),
    (["report", "-q", "-o", "o3", "m.txt", "copy.txt"], {}, 1,
     [diagnostic("would replace"), diagnostic("failed (")]),
    (["report", "-q", "--per-model", "-o", "o4", "a/m.txt", "b/m.txt"], {}, 1,
     [diagnostic("would go to the folder"), diagnostic("failed (")]),
    (["report", "-q", "-o", "file", "m.txt"], {}, 1, [diagnostic("Not a directory")]),
    (["report", "-q", "-o", "link/", "m.txt"], {}, 1, [diagnostic("missing folder")]),
    (["report", "-q", "m.txt"], {"HOME": "/nonexistent/home"}, 1,
     [diagnostic("home folder (HOME)")]),
    (["info", "model.bin"], {}, 0, [diagnostic("cache not written: {REASON}")]),
    (["info", "wide.txt"], {}, 0, [diagnostic("cache not written: {REASON}")]),
    (["info", "damaged.txt"], {}, 0, [diagnostic("cache not used")]),
    (["info", "fifo.txt"], {}, 0, [diagnostic("cache not used")]),
    (["report", "-q", "--no-cache", "--per-model", "--axis-warnings=each", "-o", "o5", "below.txt",
      "above.txt", "outside.txt"], {}, 0,
     [diagnostic(f"chart: values {how}") for how in ["down", "up to", "from"] for _ in range(2)]
     + [diagnostic("none failed")]),
    (["report", "-q", "--no-cache", "--per-model", "-o", "o7", "below.txt", "above.txt"], {}, 0,
     [diagnostic("lie outside its y axis ({MIN} to {MAX}) in"), diagnostic("none failed")]),
    (["report", "-q", "--no-cache", "-o", "o6", "a/m.txt", "./a/m.txt"], {}, 0,
     [diagnostic("the same file as")]),
]
# A cache warning's reason is a diagnostic of its own.
CACHE_REASONS = {
    "model.bin": diagnostic("model file itself"),
    "wide.txt": diagnostic("16-bit code"),
    "damaged.txt": diagnostic("Damaged or incomplete"),
    "fifo.txt": diagnostic("Cannot open the cache"),
}


@pytest.mark.parametrize("args,changes,status,expected", CASES, ids=[" ".join(c[0]) for c in CASES])
def test_what_the_program_prints_is_in_the_man_page(package, faulty, args, changes, status,
                                                     expected):
    env = {**ENGLISH, "QT_QPA_PLATFORM": "offscreen", "HOME": str(faulty)}
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    r = subprocess.run([package[1] / "usr/bin/borx-explorer", *args], cwd=faulty, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True)
    assert r.returncode == status, r.stderr
    lines = r.stderr.decode().splitlines()
    assert [described(message_of(line)) for line in lines] == [[d] for d in expected], lines
    model = args[-1]
    if model in CACHE_REASONS:
        reason = message_of(lines[0]).split(": cache not ", 1)[1].split(": ", 1)[1]
        assert as_pattern(CACHE_REASONS[model].replace("...", "{REST}")).fullmatch(reason), reason


def test_a_full_standard_output_is_the_write_error_of_the_man_page(package, faulty):
    with open("/dev/full", "wb") as full:
        r = subprocess.run([package[1] / "usr/bin/borx-explorer", "info", "m.txt"], cwd=faulty,
                           env={**ENGLISH, "QT_QPA_PLATFORM": "offscreen"}, stdout=full,
                           stderr=subprocess.PIPE)
    assert r.returncode == 1
    assert [described(message_of(line)) for line in r.stderr.decode().splitlines()] == [
        ["write error: {REASON}"]]


# The completion, driven as bash drives it: COMP_WORDS split as bash splits
# the line (an "=" is a word of its own), the function bash-completion loads
# from the package's folder for the command.
COMPLETE = r"""
source /usr/share/bash-completion/bash_completion
__load_completion borx-explorer || exit 3
[[ $(complete -p borx-explorer) == "complete -F _borx_explorer borx-explorer" ]] || exit 4
COMP_LINE=$1 COMP_POINT=${#1}
shift
COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
_borx_explorer borx-explorer "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""


@pytest.fixture(scope="session")
def complete(package, tmp_path_factory):
    """The candidates for the line typed so far, in a folder holding two
    models, a model without an extension, one whose name starts with "-", a
    folder, and a cache, a chart and a CSV file the program wrote."""
    folder = tmp_path_factory.mktemp("completion")
    for name in ["model.txt", "other", "-dash.txt", "model.bin", "chart.jpg", "chart.csv"]:
        (folder / name).write_text("")
    (folder / "sub").mkdir()
    env = {"PATH": os.environ["PATH"], "HOME": str(folder),
           "XDG_DATA_DIRS": str(package[1] / "usr/share"), "LC_ALL": os.environ.get("LC_ALL", "C")}

    def candidates(typed):
        line = "borx-explorer " + typed
        words = []
        for word in line.split(" "):
            parts = word.split("=")
            words += [p for pair in zip(parts, ["="] * len(parts)) for p in pair][:-1]
        r = run(["bash", "--norc", "-c", COMPLETE, "complete", line, *words], cwd=folder, env=env)
        assert r.returncode == 0, r.stdout + r.stderr
        return set(r.stdout.splitlines()) - {""}

    return candidates


MODELS = {"model.txt", "other", "-dash.txt", "sub"}


@pytest.mark.parametrize("typed,expected", [
    ("", {"report", "info"} | MODELS - {"-dash.txt"}),
    ("rep", {"report"}),
    ("-", {"-h", "--help", "--version"}),
    ("model.txt ", set()),
    ("report --f", {"--format", "--fit-axes"}),
    ("report --no", {"--no-cache"}),
    ("report --format ", {"jpg", "png", "svg", "pdf", "csv"}),
    ("report --format jpg,p", {"jpg,png", "jpg,pdf"}),
    ("report --format png,svg,", {"png,svg,jpg", "png,svg,pdf", "png,svg,csv"}),
    ("report --format=s", {"svg"}),
    ("report -o ", {"sub"}),
    ("report --output=", {"sub"}),
    ("report -qo ", {"sub"}),
    ("report --jobs ", set()),
    ("report --per-model=", {"stem", "parent", "path"}),
    ("report --per-model=pa", {"parent", "path"}),
    ("report --axis-warnings ", {"each", "summary", "none"}),
    ("report --axis-warnings=s", {"summary"}),
    ("report --a", {"--axis-warnings"}),
    # Its way to name the folders only after "=": a word of its own is a model.
    ("report --per-model ", MODELS - {"-dash.txt"}),
    # A name that would be read as an option only after "--".
    ("report -q ", MODELS - {"-dash.txt"}),
    ("report -q -- -", {"-dash.txt"}),
    ("report m", {"model.txt"}),
    ("info --", {"--no-cache", "--help"}),
    ("info ", MODELS - {"-dash.txt"}),
])
def test_the_completion_offers(complete, typed, expected):
    assert complete(typed) == expected


@pytest.mark.parametrize("command", ["", "report", "info"])
def test_every_option_of_the_help_is_completed(helps, complete, command):
    options = set(OPTION.findall(helps[command]))
    if command:
        offered = complete(f"{command} -")
    else:
        # The general help names the commands' options too.
        offered = complete("-") | complete("report -") | complete("info -")
    assert options and options - offered == set()


@pytest.fixture(scope="session")
def data_home(package, tmp_path_factory):
    """An XDG_DATA_HOME with the package's model type and desktop entry,
    their databases updated. The system's shared MIME types and the package's
    make one database there, as an install into /usr/share/mime does: Qt
    resolves a name two databases match apart from how one database does."""
    home = tmp_path_factory.mktemp("data")
    (home / "mime/packages").mkdir(parents=True)
    shutil.copy("/usr/share/mime/packages/freedesktop.org.xml", home / "mime/packages")
    shutil.copy(package[1] / "usr/share/mime/packages/borx-explorer.xml", home / "mime/packages")
    (home / "applications").mkdir()
    shutil.copy(package[1] / "usr/share/applications/borx-explorer.desktop", home / "applications")
    (home / "no-system").mkdir()
    env = {**os.environ, "XDG_DATA_HOME": str(home), "XDG_DATA_DIRS": str(home / "no-system")}
    subprocess.run(["update-mime-database", home / "mime"], env=env, check=True)
    subprocess.run(["update-desktop-database", home / "applications"], env=env, check=True)
    return env


@pytest.fixture(scope="session")
def typed_files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("typed")
    example = SOURCE_DIR / "examples/seattle.txt"
    shutil.copy(example, folder / "seattle.txt")
    shutil.copy(example, folder / "seattle")
    (folder / "bom").write_bytes(b"\xef\xbb\xbfVERSION_FORMATO_BORX 1\n\nNSeries 1\n")
    (folder / "bom.txt").write_bytes(b"\xef\xbb\xbfVERSION_FORMATO_BORX 1\n\nNSeries 1\n")
    (folder / "model.borx").write_text("NSeries 1\n")
    (folder / "notes").write_text("NSeries 1\nNPasos 1\n")
    (folder / "notes.txt").write_text("NSeries 1\nNPasos 1\n")
    # The marker after three bytes that are not the byte-order mark.
    (folder / "shifted").write_text("abcVERSION_FORMATO_BORX 1\n")
    (folder / "shifted.txt").write_text("abcVERSION_FORMATO_BORX 1\n")
    return folder


# A .txt name matches both types and its content decides (#57).
TYPES = [
    ("seattle", "text/x-borx-model"),
    ("seattle.txt", "text/x-borx-model"),
    ("bom", "text/x-borx-model"),
    ("bom.txt", "text/x-borx-model"),
    ("model.borx", "text/x-borx-model"),
    ("notes", "text/plain"),
    ("notes.txt", "text/plain"),
    ("shifted", "text/plain"),
    ("shifted.txt", "text/plain"),
]


@pytest.mark.parametrize("name,expected", TYPES)
def test_gio_gives_the_type(data_home, typed_files, name, expected):
    r = run(["gio", "info", "-a", "standard::content-type", typed_files / name], env=data_home,
            check=True)
    assert re.search(r"standard::content-type: (\S+)", r.stdout).group(1) == expected


def test_qt_gives_the_type(data_home, typed_files):
    r = run([MIME_TYPE, *[typed_files / name for name, _ in TYPES]], env=data_home, check=True)
    assert r.stdout.splitlines() == [expected for _, expected in TYPES]


def test_the_desktop_offers_the_explorer_for_models(package, data_home):
    # An entry counts where its program is on PATH.
    env = {**data_home, "PATH": f"{package[1] / 'usr/bin'}:{data_home['PATH']}"}
    r = run(["gio", "mime", "text/x-borx-model"], env=env, check=True)
    assert "borx-explorer.desktop" in r.stdout
    # Every other text file keeps its own programs (#57).
    r = run(["gio", "mime", "text/plain"], env=env, check=True)
    assert "borx-explorer" not in r.stdout


def test_cmake_install_puts_the_package_set_and_the_python_module(tmp_path):
    env = {**os.environ, "DESTDIR": str(tmp_path)}
    r = run([CMAKE, "--install", BINARY_DIR, "--strip"], env=env)
    assert r.returncode == 0, r.stdout + r.stderr
    cache = (BINARY_DIR / "CMakeCache.txt").read_text()
    prefix = re.search(r"^CMAKE_INSTALL_PREFIX:PATH=/?(.*?)/?$", cache, re.M).group(1)
    installed = {p.relative_to(tmp_path).as_posix() for p in tmp_path.rglob("*") if p.is_file()}
    in_package = {prefix + f.removeprefix("usr") for f in PACKAGE_FILES}
    assert in_package <= installed
    rest = [pathlib.PurePosixPath(p) for p in installed - in_package]
    if not PYTHON_MODULE:
        assert rest == []
        return
    assert {p.parent.name for p in rest} == {"borx"}
    names = {p.name for p in rest}
    (extension,) = {n for n in names if n.startswith("_borx.") and n.endswith(".so")}
    # The package's Python files as they are in the sources, and the extension.
    sources = {p.name for p in (SOURCE_DIR / "python" / "borx").iterdir() if p.is_file()}
    assert names == sources | {extension}
