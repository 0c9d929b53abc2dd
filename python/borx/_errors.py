"""The exceptions and the warning of the borx package."""


class ModelError(ValueError):
    """A fault in a model file.

    str(error) is the message (what the window shows in its first line);
    the place is in the fields, not in the text:

    filename -- the file the fault is in (str)
    lineno   -- its 1-based line, or None where no line applies
    kind     -- what kind of fault: 'conversion' (a bad integer or
                expression), 'range', 'int_overflow', 'float_overflow',
                'float_zero_divide', 'float_invalid', 'float_underflow',
                or 'error' for the model's own checks
    """

    def __init__(self, message, filename=None, lineno=None, kind="error"):
        super().__init__(message)
        self.filename = filename
        self.lineno = lineno
        self.kind = kind

    def __reduce__(self):
        return type(self), (self.args[0], self.filename, self.lineno, self.kind)


class ExpressionError(ValueError):
    """An expression that borx.evaluate() cannot evaluate.

    position -- the 1-based character where the evaluator stopped, or None
    kind     -- 'conversion' (the text is no expression), 'range' (too
                long), or a floating-point kind as in ModelError.kind
    """

    def __init__(self, message, position=None, kind="conversion"):
        super().__init__(message)
        self.position = position
        self.kind = kind

    def __reduce__(self):
        return type(self), (self.args[0], self.position, self.kind)


class CacheWarning(UserWarning):
    """The cache beside a model could not be used or written; the load went on.

    filename -- the cache file (str)
    offset   -- the byte offset of the damage in a damaged cache, or None
    """

    def __init__(self, message, filename=None, offset=None):
        super().__init__(message)
        self.filename = filename
        self.offset = offset

    def __reduce__(self):
        return type(self), (self.args[0], self.filename, self.offset)
