"""python3 -m borx info [--no-cache] MODEL

Loads a model as the window does (a text read rewrites the cache) and prints
the summary `borx-explorer info` prints: header, series, filters, state
variables and whether the cache served. MODEL - is the standard input (read
without a cache; a file named - is ./-). Warnings and errors go to stderr.
Exit status: 0 success, 1 a model error, 2 bad usage.
"""

import argparse
import errno
import os
import sys
import warnings

import borx

PROG = "borx"


def _parser():
    parser = argparse.ArgumentParser(
        prog="python3 -m borx", description="Inspect a BORX model.",
        epilog="Exit status: 0 success, 1 a model error, 2 bad usage.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    info = commands.add_parser(
        "info", help="print a model's summary",
        description="Loads a model as the window does (a text read rewrites the cache) and "
                    "prints its header, series, filters, state variables and whether the "
                    "cache served.")
    info.add_argument("--no-cache", action="store_true",
                      help="read the text only: the cache is neither used nor written")
    info.add_argument("model", metavar="MODEL", help="the model file; - is the standard input")
    return parser


# What the standard input is read through, and its name in messages.
STDIN_PATH, STDIN_NAME = "/dev/stdin", "-"


def _location(error, name):
    filename = getattr(error, "filename", None)
    if filename is None:
        return ""
    shown = os.fsdecode(filename)
    if shown == STDIN_PATH and name == STDIN_NAME:
        shown = name
    lineno = getattr(error, "lineno", None)
    return f"{shown}:{lineno}: " if lineno else f"{shown}: "


def _print_error(error, name):
    if isinstance(error, OSError) and error.strerror:
        message = error.strerror
    else:
        message = getattr(error, "message", str(error))
    if name == STDIN_NAME:
        message = message.replace(STDIN_PATH, STDIN_NAME)
    print(f"{PROG}: {_location(error, name)}{message}", file=sys.stderr)


def info(name, cache):
    # As for GNU programs, - is the standard input: a pipe, without a cache.
    path = STDIN_PATH if name == STDIN_NAME else name
    cache = cache and path != STDIN_PATH
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", borx.CacheWarning)
        try:
            model = borx.load(path, cache=cache)
        except (borx.ModelError, OSError) as error:
            _print_error(error, name)
            return 1
    for w in caught:
        if issubclass(w.category, borx.CacheWarning):
            print(f"{PROG}: warning: {w.message.filename}: {w.message}", file=sys.stderr)
        else:
            warnings.showwarning(w.message, w.category, w.filename, w.lineno)
    summary = repr(model)
    if name == STDIN_NAME:
        # The summary's first line names the file it was read from.
        summary = summary.replace(f"model: {STDIN_PATH}\n", f"model: {STDIN_NAME}\n", 1)
    sys.stdout.buffer.write(summary.encode("utf-8", "surrogateescape") + b"\n")
    return 0


def _run(argv):
    try:
        args = _parser().parse_args(argv)
    except SystemExit as done:  # --help, or bad usage
        return done.code
    return info(args.model, not args.no_cache)


def _open_null_over_closed():
    """Opens /dev/null over each standard descriptor that was closed when the
    interpreter started (which left its stream None), as the command line
    does, so that no file opened later takes its number: writing to the
    standard output fails then, reading the standard input too, and what
    is said on the standard error is dropped. Returns whether the standard
    output was closed."""
    closed = False
    for fd, name in enumerate(("stdin", "stdout", "stderr")):
        if getattr(sys, name) is not None:
            continue
        null = os.open(os.devnull, os.O_RDONLY if fd == 1 else os.O_WRONLY)
        try:
            os.fstat(fd)
        except OSError:
            # Still closed: /dev/null takes its number.
            os.dup2(null, fd)
            os.close(null)
            null = fd
        # (Else a file opened since holds the number: the stream gets its own.)
        setattr(sys, name, open(null, "r" if fd == 0 else "w", closefd=null != fd))
        closed = closed or fd == 1
    return closed


def main(argv=None):
    """Runs the command; a full disk, a closed pipe or a closed descriptor
    on stdout is a failure said in one line, not a traceback or a silent
    success."""
    stdout_closed = _open_null_over_closed()
    try:
        status = _run(argv)
        sys.stdout.flush()
    except OSError as error:
        if error.filename is not None:
            raise
        from borx._borx import _say, _system_text
        reason = _system_text(error.errno) if error.errno else error.strerror
        if error.errno == errno.EBADF and stdout_closed:
            reason = _say("standard output is closed")
        print(f"{PROG}: {_say('write error: %1$s', [reason])}", file=sys.stderr)
        # What stays buffered would fail again at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
