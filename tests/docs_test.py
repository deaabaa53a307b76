#!/usr/bin/env python3
"""The documentation against the tools: every option that a tool's help text names appears on
the tool's page under docs/, and every relative link of README.md, docs/ and bench/README.md
leads to a file that exists and, with a #fragment, to a heading of that file.

Usage: docs_test.py TOP BINDIR (the source tree and the folder of the built tools), or
docs_test.py --self-test to show that planted faults are found."""
import os
import re
import subprocess
import sys

# Each tool's page, and the arguments that make it print its help (the help of each
# vorbix-batch command too; vorbix-gen and vorbix-check print their usage when called bare).
PAGES = [
    ("vorbix", "docs/command-line.md", [["--help"]]),
    ("vorbix-aig", "docs/circuits.md", [["--help"]]),
    ("vorbix-check", "docs/checking.md", [[]]),
    ("vorbix-gen", "docs/generating.md", [[]]),
    ("vorbix-batch", "docs/batches.md", [["--help"], ["plan", "--help"], ["run", "--help"], ["report", "--help"]]),
]
LINKED = ["README.md", "bench/README.md", "docs"]

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#+\s+(.*?)\s*$", re.M)


def options(help_text):
    """The options a help text names (-h, --frames, ...), in order of first mention."""
    return list(dict.fromkeys(OPTION.findall(help_text)))


def undocumented(help_text, page):
    """The options of help_text that page never names as a whole word."""
    return [o for o in options(help_text) if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", page)]


def slug(heading):
    """The fragment of a heading as GitHub makes it: lower case, punctuation dropped, blanks
    turned into hyphens."""
    return re.sub(r"\s", "-", re.sub(r"[^\w\s-]", "", heading.strip().lower()))


def broken_links(files):
    """Faults of the relative links in files ({path: text}, paths relative to the tree's top):
    a link to a path missing from files and from the disk, or to a fragment that no heading of
    its target gives."""
    faults = []
    for path, text in files.items():
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue  # an outside address
            name, _, fragment = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
            if dest not in files and not os.path.exists(dest):
                faults.append(f"{path}: link to {target}: no file {dest}")
            elif fragment and dest.endswith(".md"):
                body = files[dest] if dest in files else open(dest, encoding="utf-8").read()
                if fragment not in {slug(h) for h in HEADING.findall(body)}:
                    faults.append(f"{path}: link to {target}: no heading #{fragment} in {dest}")
    return faults


def markdown_files(top):
    found = {}
    for entry in LINKED:
        full = os.path.join(top, entry)
        names = [os.path.join(entry, n) for n in sorted(os.listdir(full))] if os.path.isdir(full) else [entry]
        for name in names:
            if name.endswith(".md"):
                with open(os.path.join(top, name), encoding="utf-8") as f:
                    found[name] = f.read()
    return found


def check(top, bindir):
    faults = []
    for tool, page, calls in PAGES:
        with open(os.path.join(top, page), encoding="utf-8") as f:
            text = f.read()
        for args in calls:
            r = subprocess.run([os.path.join(bindir, tool), *args], capture_output=True, text=True, timeout=60)
            help_text = r.stdout + r.stderr
            if not options(help_text):
                faults.append(f"{tool} {' '.join(args)}: no options in its help text: {help_text!r}")
            for o in undocumented(help_text, text):
                faults.append(f"{page}: {tool} {' '.join(args)} names {o}, the page does not")
    os.chdir(top)
    faults += broken_links(markdown_files(top))
    return faults


def self_test():
    """Planted faults: each must be found, and the sound versions must pass."""
    help_text = "tool root [--frames K] [--seed=S]\n-h | --help  print this\n"
    page = "`--frames K`, `--seed=S`; `-h` or `--help`."
    expect = [
        (undocumented(help_text, page), []),
        (undocumented(help_text, page.replace("--seed", "--seeds")), ["--seed"]),
        (undocumented(help_text, page.replace("`-h` or ", "")), ["-h"]),
        (undocumented(help_text + "--top MODULE\n", page), ["--top"]),
    ]
    pages = {
        "README.md": "See [the engines](docs/engines.md#the-bdd-engine) and [a](https://example.org/x).",
        "docs/engines.md": "# The engines\n\n## The `bdd` engine\n\nBack to [the top](../README.md).",
    }
    expect += [
        (broken_links(pages), []),
        (broken_links({**pages, "docs/x.md": "[gone](gone.md)"}), ["docs/x.md: link to gone.md: no file docs/gone.md"]),
        (
            broken_links({**pages, "docs/x.md": "[bdd](engines.md#the-bdd-engines)"}),
            ["docs/x.md: link to engines.md#the-bdd-engines: no heading #the-bdd-engines in docs/engines.md"],
        ),
        (broken_links({"docs/x.md": "# A design's properties: the FIFO\n[here](#a-designs-properties-the-fifo)"}), []),
    ]
    failed = [(got, want) for got, want in expect if got != want]
    for got, want in failed:
        print(f"self-test: got {got}, expected {want}")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    faults = check(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
