"""`python3 -m borx info MODEL` prints what `borx-explorer info` prints."""

import errno
import os
import subprocess
import sys

import pytest

from conftest import module_env, model_text, set_times, write_model


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def module(*args):
    return run([sys.executable, "-m", "borx", *args], env=module_env())


@pytest.mark.parametrize("no_cache", [True, False])
def test_info_prints_the_command_lines_summary(tmp_path, explorer, no_cache):
    path = write_model(tmp_path / "modelo.txt", model_text())
    if not no_cache:
        # A cache that serves both.
        run([explorer, "info", str(path)], check=True)
        set_times(path, tmp_path / "modelo.bin")
    extra = ["--no-cache"] if no_cache else []
    ours = module("info", *extra, str(path))
    theirs = run([explorer, "info", *extra, str(path)])
    assert ours.returncode == theirs.returncode == 0, ours.stderr
    assert ours.stdout == theirs.stdout
    assert (b"read from: text" in ours.stdout) == no_cache


def test_dash_is_the_standard_input_named_dash(tmp_path, explorer):
    path = write_model(tmp_path / "m.txt", model_text())
    with open(path, "rb") as stdin:
        ours = subprocess.run([sys.executable, "-m", "borx", "info", "-"], capture_output=True,
                              env=module_env(), stdin=stdin)
    with open(path, "rb") as stdin:
        theirs = run([explorer, "info", "-"], stdin=stdin)
    assert ours.returncode == theirs.returncode == 0, ours.stderr
    assert ours.stdout == theirs.stdout and ours.stdout.startswith(b"model: -\n")
    assert not (tmp_path / "m.bin").exists()
    bad = write_model(tmp_path / "bad.txt", model_text(replace={"NMuestras 4": "NMuestras x"}))
    with open(bad, "rb") as stdin:
        r = subprocess.run([sys.executable, "-m", "borx", "info", "-"], capture_output=True,
                           env=module_env(), stdin=stdin)
    assert r.returncode == 1
    assert r.stderr.decode() == 'borx: -:5: "x" is an invalid integer\n'


def test_info_of_a_bad_model_says_where_and_fails(tmp_path):
    path = write_model(tmp_path / "m.txt", model_text(replace={"NMuestras 4": "NMuestras x"}))
    r = module("info", str(path))
    assert r.returncode == 1 and r.stdout == b""
    assert r.stderr.decode() == f'borx: {path}:5: "x" is an invalid integer\n'


def test_info_of_a_missing_model(tmp_path):
    r = module("info", str(tmp_path / "no.txt"))
    assert r.returncode == 1
    assert r.stderr.decode() == f"borx: {tmp_path / 'no.txt'}: No such file or directory\n"


def test_info_prints_the_loads_warnings(tmp_path):
    path = write_model(tmp_path / "m.bin", model_text())
    r = module("info", str(path))
    assert r.returncode == 0
    assert r.stderr.decode() == (f"borx: warning: {path}: "
                                 "cache not written: it is the model file itself\n")


@pytest.mark.parametrize("args", [[], ["info"], ["info", "a", "b"], ["nothing", "a"]])
def test_bad_usage_exits_2(args):
    assert module(*args).returncode == 2


@pytest.mark.parametrize("args", [["info", "MODEL"], ["--help"], ["info", "--help"]])
def test_a_full_output_is_a_write_error_in_one_line(tmp_path, args):
    path = write_model(tmp_path / "m.txt", model_text())
    args = [str(path) if a == "MODEL" else a for a in args]
    with open("/dev/full", "wb") as full:
        r = subprocess.run([sys.executable, "-m", "borx", *args], stdout=full,
                           stderr=subprocess.PIPE, env=module_env())
    assert r.returncode == 1
    assert r.stderr.decode() == f"borx: write error: {os.strerror(errno.ENOSPC)}\n"


@pytest.mark.parametrize("args", [["info", "MODEL"], ["--help"]])
def test_a_closed_output_is_a_write_error_in_one_line(tmp_path, args):
    # Closed by the shell of a child (#50): /dev/null opened over it makes
    # the write fail, said as the command line says it.
    path = write_model(tmp_path / "m.txt", model_text())
    args = [str(path) if a == "MODEL" else a for a in args]
    r = run(["bash", "-c", '"$0" -m borx "$@" >&-', sys.executable, *args], env=module_env())
    assert r.returncode == 1
    assert r.stderr.decode() == "borx: write error: standard output is closed\n"


def test_a_closed_input_or_error_changes_nothing_else(tmp_path):
    path = write_model(tmp_path / "m.txt", model_text())
    r = run(["bash", "-c", '"$0" -m borx "$@" <&-', sys.executable, "info", str(path)],
            env=module_env())
    assert r.returncode == 0 and r.stdout.startswith(b"model: ") and r.stderr == b""
    r = run(["bash", "-c", '"$0" -m borx "$@" 2>&- >&-', sys.executable, "info", str(path)],
            env=module_env())
    assert r.returncode == 1
