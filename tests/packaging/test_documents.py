"""The documents a reader follows from the README (#46): every relative
link of README.md, DEVELOPERS.md and docs/ names a file of the sources, and
every link to a heading names a heading of that file."""

import os
import pathlib
import re

import pytest

SOURCE_DIR = pathlib.Path(os.environ["BORX_SOURCE_DIR"])
DOCUMENTS = ["README.md", "DEVELOPERS.md",
             *sorted(f"docs/{p.name}" for p in (SOURCE_DIR / "docs").glob("*.md"))]
# [text](target) and ![alt](target), outside code.
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")


def anchors(path):
    """The anchors of a Markdown file's headings, as GitHub makes them."""
    heads = re.findall(r"^#+ (.+)$", path.read_text(encoding="utf-8"), re.M)
    return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-") for h in heads}


def links(document):
    text = re.sub(r"```.*?```", "", (SOURCE_DIR / document).read_text(encoding="utf-8"),
                  flags=re.S)
    text = re.sub(r"`[^`\n]*`", "", text)
    return [t for t in LINK.findall(text) if not re.match(r"[a-z]+:", t)]


@pytest.mark.parametrize("document", DOCUMENTS)
def test_every_link_of_the_document_resolves(document):
    found = links(document)
    assert found or document == "DEVELOPERS.md"
    for target in found:
        file, _, anchor = target.partition("#")
        path = (SOURCE_DIR / document).parent / file if file else SOURCE_DIR / document
        assert path.exists(), f"{document}: {target}"
        if anchor:
            assert anchor in anchors(path), f"{document}: {target}"


def test_the_readme_links_every_document_of_docs():
    linked = {pathlib.PurePosixPath(t.partition("#")[0]).name for t in links("README.md")}
    assert {p.name for p in (SOURCE_DIR / "docs").glob("*.md")} <= linked
