"""The exceptions and the warning of the borx package."""

import os


def _place(filename, lineno):
    """'FILE:LINE: ', or 'FILE: ' where no line applies, as the command line
    prints an error; empty without a file."""
    if filename is None:
        return ""
    name = os.fsdecode(filename)
    return f"{name}:{lineno}: " if lineno else f"{name}: "


class ModelError(ValueError):
    """A fault in a model file.

    str(error) is 'FILE:LINE: message' ('FILE: message' where no line
    applies), as the command line prints it; the message alone (what the
    window shows in its first line) is error.message, and the place is in
    the fields:

    filename -- the file the fault is in (str)
    lineno   -- its 1-based line, or None where no line applies
    kind     -- what kind of fault: 'conversion' (a bad integer or
                expression), 'range', 'int_overflow', 'float_overflow',
                'float_zero_divide', 'float_invalid', 'float_underflow',
                or 'error' for the model's own checks

    >>> e = ModelError('"tres" is an invalid integer', "m.txt", 4, "conversion")
    >>> print(e)
    m.txt:4: "tres" is an invalid integer
    >>> e
    ModelError('"tres" is an invalid integer', filename='m.txt', lineno=4, kind='conversion')
    """

    def __init__(self, message, filename=None, lineno=None, kind="error"):
        super().__init__(message)
        self.filename = filename
        self.lineno = lineno
        self.kind = kind

    @property
    def message(self):
        """The message without the place."""
        return self.args[0]

    def __str__(self):
        return _place(self.filename, self.lineno) + str(self.message)

    def __repr__(self):
        return (f"{type(self).__name__}({self.message!r}, filename={self.filename!r}, "
                f"lineno={self.lineno!r}, kind={self.kind!r})")

    def __reduce__(self):
        return type(self), (self.message, self.filename, self.lineno, self.kind)


class ExpressionError(ValueError):
    """An expression that borx.evaluate() cannot evaluate.

    str(error) is the message, which says at which character the evaluator
    stopped where it knows:

    position -- that 1-based character, or None
    kind     -- 'conversion' (the text is no expression), 'range' (too
                long), or a floating-point kind as in ModelError.kind

    >>> import borx
    >>> try:
    ...     borx.evaluate("1+*2")
    ... except ExpressionError as e:
    ...     print(e.position, e.kind)
    ...     print(e)
    4 conversion
    Error: cannot evaluate "1+*2" to a real number (an operand expected at character 4)
    """

    def __init__(self, message, position=None, kind="conversion"):
        super().__init__(message)
        self.position = position
        self.kind = kind

    @property
    def message(self):
        """The message, as str(error)."""
        return self.args[0]

    def __repr__(self):
        return (f"{type(self).__name__}({self.message!r}, position={self.position!r}, "
                f"kind={self.kind!r})")

    def __reduce__(self):
        return type(self), (self.message, self.position, self.kind)


class CacheWarning(UserWarning):
    """The cache beside a model could not be used or written; the load went on.

    filename -- the cache file (str)
    offset   -- the byte offset of the damage in a damaged cache, or None

    >>> CacheWarning("cache not written: it is the model file itself", "m.bin")
    CacheWarning('cache not written: it is the model file itself', filename='m.bin', offset=None)
    """

    def __init__(self, message, filename=None, offset=None):
        super().__init__(message)
        self.filename = filename
        self.offset = offset

    def __repr__(self):
        return (f"{type(self).__name__}({self.args[0]!r}, filename={self.filename!r}, "
                f"offset={self.offset!r})")

    def __reduce__(self):
        return type(self), (self.args[0], self.filename, self.offset)
