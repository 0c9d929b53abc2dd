"""The example script runs and writes its PNG (matplotlib's Agg backend)."""

import shutil
import subprocess
import sys

from conftest import SOURCE, module_env


def test_the_example_script_writes_a_png(example_path, tmp_path):
    model = tmp_path / "seattle.txt"
    shutil.copy(example_path, model)
    out = tmp_path / "profile.png"
    env = module_env(MPLBACKEND="Agg")
    r = subprocess.run([sys.executable, SOURCE / "examples" / "plot_profiles.py", model,
                        "--series", "TMP_Seattle", "-o", out],
                       capture_output=True, env=env, cwd=tmp_path)
    assert r.returncode == 0, r.stderr.decode()
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
