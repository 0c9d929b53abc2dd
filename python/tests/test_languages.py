"""Each face speaks one language (#49): the command line and the module in
English, or wholly in Spanish when the locale asks for it; the documented
Spanish messages as they stand."""
import os
import subprocess
import sys
import warnings

import pytest

import borx
from conftest import model_text, set_times, write_model

LOCALES = {"en": "C.UTF-8", "es": "es_ES.UTF-8"}

# (files of the case, command line, exit status, stderr in English, in Spanish)
COMMAND_LINE = [
    (["bad_int.txt"], ["info", "bad_int.txt"], 1,
     'borx-explorer: bad_int.txt:3: "dos" is an invalid integer\n',
     'borx-explorer: bad_int.txt:3: "dos" no es un entero válido\n'),
    (["bad_expr.txt"], ["info", "bad_expr.txt"], 1,
     "borx-explorer: bad_expr.txt:27: Error: cannot evaluate \"(7\" to a real number "
     "(')' expected at character 3)\n",
     "borx-explorer: bad_expr.txt:27: Error: no se puede evaluar \"(7\" a un número real "
     "(se esperaba ')' en el carácter 3)\n"),
    ([], ["info", "nada.txt"], 1,
     "borx-explorer: nada.txt: Synthesizer data, file NOT found:nada.txt\n",
     "borx-explorer: nada.txt: Datos sintetizador, NO Encuentro el archivo:nada.txt\n"),
    (["negative.txt"], ["info", "negative.txt"], 1,
     "borx-explorer: negative.txt:3: The number of series must be at least 1 and is -1\n",
     "borx-explorer: negative.txt:3: El número de series debe ser al menos 1 y es -1\n"),
    (["zero_row.txt"], ["info", "zero_row.txt"], 1,
     "borx-explorer: zero_row.txt:33: BORX model error, row: 1 of the state reducer has a null "
     "norm.\n",
     "borx-explorer: zero_row.txt:33: Error de modelo BORX, la fila: 1 del redutor de estado "
     "tiene norma nula.\n"),
    (["utf16.txt"], ["info", "utf16.txt"], 1,
     "borx-explorer: utf16.txt:1: The file is encoded in UTF-16 (it starts with a byte order "
     "mark): that encoding is not supported\n",
     "borx-explorer: utf16.txt:1: El archivo está codificado en UTF-16 (empieza con una marca de "
     "orden de bytes): esa codificación no se admite\n"),
    (["carpeta.txt"], ["info", "carpeta.txt"], 1,
     'borx-explorer: carpeta.txt: Cannot open file "carpeta.txt": Is a directory\n',
     'borx-explorer: carpeta.txt: No se puede abrir el archivo "carpeta.txt": Es un directorio\n'),
    (["short.txt"], ["report", "-q", "-o", "out", "short.txt"], 1,
     "borx-explorer: short.txt: The series KTM_1: has 3 steps and the report needs at least 8760 "
     "(an hourly year)\n",
     "borx-explorer: short.txt: La serie KTM_1: tiene 3 pasos y el informe necesita al menos "
     "8760 (un año horario)\n"),
    (["damaged.txt"], ["info", "damaged.txt"], 0,
     "borx-explorer: warning: damaged.bin: cache not used: Damaged or incomplete model cache, "
     "byte 4: step count: data missing (2 bytes left)\n",
     "borx-explorer: aviso: no se usó la caché damaged.bin: Caché de modelo dañada o incompleta, "
     "byte 4: número de pasos: faltan datos (quedan 2 bytes)\n"),
    # A command's usage error points at its own --help (#51).
    ([], ["report", "--bogus", "m.txt"], 2,
     "borx-explorer: unknown option '--bogus'\nTry 'borx-explorer report --help'.\n",
     "borx-explorer: opción desconocida '--bogus'\nPruebe 'borx-explorer report --help'.\n"),
    ([], ["report", "--jobs", "0", "m.txt"], 2,
     "borx-explorer: --jobs needs a number of 1 or more, not '0'\nTry 'borx-explorer report "
     "--help'.\n",
     "borx-explorer: --jobs necesita un número de 1 o más, no '0'\nPruebe 'borx-explorer report "
     "--help'.\n"),
    ([], ["report", "--format", "bmp", "m.txt"], 2,
     "borx-explorer: --format 'bmp': unknown format 'bmp' (use jpg, png, svg, pdf or csv)\n"
     "Try 'borx-explorer report --help'.\n",
     "borx-explorer: --format 'bmp': formato desconocido 'bmp' (use jpg, png, svg, pdf o csv)\n"
     "Pruebe 'borx-explorer report --help'.\n"),
    ([], ["report", "--per-model=site", "m.txt"], 2,
     "borx-explorer: --per-model 'site': unknown way to name the folders (use stem, parent or "
     "path)\nTry 'borx-explorer report --help'.\n",
     "borx-explorer: --per-model 'site': forma desconocida de nombrar las carpetas (use stem, "
     "parent o path)\nPruebe 'borx-explorer report --help'.\n"),
    # A run of many models ends with its summary (#51).
    (["bad_int.txt", "negative.txt"], ["report", "-q", "-o", "out", "bad_int.txt", "negative.txt"],
     1,
     'borx-explorer: bad_int.txt:3: "dos" is an invalid integer\n'
     "borx-explorer: negative.txt:3: The number of series must be at least 1 and is -1\n"
     "borx-explorer: 2 models: 0 reported, 2 failed (bad_int.txt, negative.txt)\n",
     'borx-explorer: bad_int.txt:3: "dos" no es un entero válido\n'
     "borx-explorer: negative.txt:3: El número de series debe ser al menos 1 y es -1\n"
     "borx-explorer: 2 modelos: 0 informados, 2 con error (bad_int.txt, negative.txt)\n"),
    ([], ["bogus"], 2,
     "borx-explorer: unknown command or missing model 'bogus'\nTry 'borx-explorer --help'.\n",
     "borx-explorer: orden desconocida o modelo que no existe 'bogus'\nPruebe 'borx-explorer "
     "--help'.\n"),
    ([], ["report", "-o"], 2,
     "borx-explorer: missing value after '-o'\nTry 'borx-explorer report --help'.\n",
     "borx-explorer: falta el valor después de '-o'\nPruebe 'borx-explorer report --help'.\n"),
]

# (file, what the module is asked, str(ModelError) in English, in Spanish)
MODULE = [
    ("bad_int.txt", "load", 'bad_int.txt:3: "dos" is an invalid integer',
     'bad_int.txt:3: "dos" no es un entero válido'),
    ("bad_expr.txt", "load",
     "bad_expr.txt:27: Error: cannot evaluate \"(7\" to a real number (')' expected at character 3)",
     "bad_expr.txt:27: Error: no se puede evaluar \"(7\" a un número real (se esperaba ')' en el "
     "carácter 3)"),
    ("negative.txt", "load", "negative.txt:3: The number of series must be at least 1 and is -1",
     "negative.txt:3: El número de series debe ser al menos 1 y es -1"),
    # A structural fault named by its cause (#51).
    ("samples.txt", "load",
     'samples.txt:10: Error: cannot evaluate "" to a real number (an operand expected at '
     "character 1; the line holds 4 samples, where the header's line 5 announces 5)",
     'samples.txt:10: Error: no se puede evaluar "" a un número real (se esperaba un operando en '
     "el carácter 1; la línea tiene 4 muestras, donde la línea 5 del encabezado anuncia 5)"),
    ("zero_row.txt", "load",
     "zero_row.txt:33: BORX model error, row: 1 of the state reducer has a null norm.",
     "zero_row.txt:33: Error de modelo BORX, la fila: 1 del redutor de estado tiene norma nula."),
    ("utf16.txt", "load",
     "utf16.txt:1: The file is encoded in UTF-16 (it starts with a byte order mark): that "
     "encoding is not supported",
     "utf16.txt:1: El archivo está codificado en UTF-16 (empieza con una marca de orden de "
     "bytes): esa codificación no se admite"),
    ("short.txt", "profiles",
     "short.txt: The series KTM_1: has 3 steps and the report needs at least 8760 (an hourly year)",
     "short.txt: La serie KTM_1: tiene 3 pasos y el informe necesita al menos 8760 (un año "
     "horario)"),
]


def make(folder, name):
    """The file a case needs, written into folder."""
    path = folder / name
    replace = {
        "bad_int.txt": {"NSeries 2": "NSeries dos"},
        "bad_expr.txt": {"f 2 x 5 6 7 8 | -1 1/3": "f 2 x 5 6 (7 8 | -1 1/3"},
        "negative.txt": {"NSeries 2": "NSeries -1"},
        "samples.txt": {"NMuestras 4": "NMuestras 5"},
        "zero_row.txt": {"v 3 nivel 1 0 0 2": "v 3 nivel 0 0 0 0"},
    }
    if name == "utf16.txt":
        path.write_bytes("\ufeffhola".encode("utf-16-le"))
    elif name == "carpeta.txt":
        path.mkdir()
    else:
        write_model(path, model_text(replace=replace.get(name)))
    if name == "damaged.txt":
        # A cache newer than its text, cut in its header.
        (folder / "damaged.bin").write_bytes(b"BORXCA")
        set_times(path, folder / "damaged.bin")
    return path


@pytest.mark.parametrize("language", LOCALES)
@pytest.mark.parametrize("files, args, status, english, spanish", COMMAND_LINE,
                         ids=[" ".join(row[1]) for row in COMMAND_LINE])
def test_the_command_line_speaks_one_language(explorer, tmp_path, language, files, args, status,
                                              english, spanish):
    for name in files:
        make(tmp_path, name)
    env = dict(os.environ, LC_ALL=LOCALES[language], QT_QPA_PLATFORM="offscreen")
    env.pop("LANGUAGE", None)
    r = subprocess.run([explorer, *args], cwd=tmp_path, env=env, capture_output=True,
                       encoding="utf-8")
    assert (r.returncode, r.stderr) == (status, english if language == "en" else spanish)


@pytest.mark.parametrize("language", LOCALES)
@pytest.mark.parametrize("name, asked, english, spanish", MODULE, ids=[row[0] for row in MODULE])
def test_a_model_error_speaks_the_users_language(monkeypatch, tmp_path, language, name, asked,
                                                 english, spanish):
    monkeypatch.setenv("LC_ALL", LOCALES[language])
    monkeypatch.chdir(tmp_path)
    make(tmp_path, name)
    with pytest.raises(borx.ModelError) as info:
        model = borx.load(name, cache=False)
        if asked == "profiles":
            model.profiles("KTM_1")
    assert str(info.value) == (english if language == "en" else spanish)


@pytest.mark.parametrize("language, warning, expression", [
    ("en", "cache not used: Damaged or incomplete model cache, byte 4: step count: data missing "
           "(2 bytes left)",
     'Error: cannot evaluate "1+*2" to a real number (an operand expected at character 4)'),
    ("es", "no se usó la caché: Caché de modelo dañada o incompleta, byte 4: número de pasos: "
           "faltan datos (quedan 2 bytes)",
     'Error: no se puede evaluar "1+*2" a un número real (se esperaba un operando en el '
     'carácter 4)'),
])
def test_warnings_and_expressions_speak_the_users_language(monkeypatch, tmp_path, language,
                                                           warning, expression):
    monkeypatch.setenv("LC_ALL", LOCALES[language])
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        borx.load(make(tmp_path, "damaged.txt"))
    assert [str(w.message) for w in caught] == [warning]
    with pytest.raises(borx.ExpressionError) as info:
        borx.evaluate("1+*2")
    assert str(info.value) == expression


@pytest.mark.parametrize("environment, spanish", [
    ({"LANG": "es_ES.UTF-8"}, True),
    ({"LANG": "es_MX.UTF-8"}, True),
    ({"LC_MESSAGES": "es_ES.UTF-8", "LANG": "de_DE.UTF-8"}, True),
    ({"LC_ALL": "de_DE.UTF-8", "LC_MESSAGES": "es_ES.UTF-8"}, False),
    ({"LANG": "de_DE.UTF-8", "LANGUAGE": "fr:es"}, True),
    ({"LANG": "es_ES.UTF-8", "LANGUAGE": "en"}, False),
    ({"LANG": "C", "LANGUAGE": "es"}, False),
    ({}, False),
])
def test_the_language_is_chosen_as_gnu_programs_choose_it(monkeypatch, environment, spanish):
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        monkeypatch.delenv(name, raising=False)
    for name, value in environment.items():
        monkeypatch.setenv(name, value)
    with pytest.raises(borx.ExpressionError) as info:
        borx.evaluate("x")
    assert str(info.value).startswith("Error: no se puede" if spanish else "Error: cannot")


@pytest.mark.parametrize("language, warning, write_error", [
    ("en", "m.txt: the series names KTM_a repeat: the first series of each name is kept, as "
           "samples(name) gives it",
     "borx: write error: No space left on device\n"),
    ("es", "m.txt: los nombres de serie KTM_a se repiten: se conserva la primera serie de cada "
           "nombre, como la da samples(name)",
     "borx: error de escritura: No queda espacio en el dispositivo\n"),
])
def test_the_packages_own_texts_speak_the_users_language(monkeypatch, tmp_path, language,
                                                         warning, write_error):
    # The texts the package words in Python come from the catalogue too.
    from borx._labelled import warn_repeated
    monkeypatch.setenv("LC_ALL", LOCALES[language])
    with pytest.warns(RuntimeWarning) as caught:
        warn_repeated("m.txt", ["KTM_a"], stacklevel=1)
    assert [str(w.message) for w in caught] == [warning]
    path = make(tmp_path, "short.txt")
    with open("/dev/full", "wb") as full:
        r = subprocess.run([sys.executable, "-m", "borx", "info", str(path)], stdout=full,
                           stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL=LOCALES[language]))
    assert (r.returncode, r.stderr.decode()) == (1, write_error)
