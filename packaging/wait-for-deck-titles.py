#!/usr/bin/python3
# Waits (at most argv[2] seconds, default 30) until the running program's page, read over AT-SPI,
# shows the German title of every shipped deck: proof that the installed page's scripts run under
# its own script policy. argv[1] is the staged web root the package was built from.
# Run with the system python3 (Debian's python3-pyatspi) inside the program's session bus, with
# the accessibility bus started before the program.

import json
import pathlib
import subprocess
import sys
import time

TREE_READER = pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e" / "atspi-tree.py"
NOT_DECKS = {"index.json", "user_custom.json"}


def deck_titles(web_root):
    titles = []
    for deck in sorted((pathlib.Path(web_root) / "data" / "flashcards").glob("*.json")):
        if deck.name in NOT_DECKS:
            continue
        metadata = json.loads(deck.read_text(encoding="utf-8")).get("_metadata") or {}
        titles.append((metadata.get("titles") or {}).get("de") or deck.stem)
    return titles


def all_text(node):
    if not node:
        return ""
    return " ".join([node.get("name", ""), node.get("text", "")] +
                    [all_text(child) for child in node.get("children", [])])


def main():
    titles = deck_titles(sys.argv[1])
    if not titles:
        sys.exit(f"no decks under {sys.argv[1]}")
    deadline = time.monotonic() + float(sys.argv[2] if len(sys.argv) > 2 else 30)
    missing = titles
    while time.monotonic() < deadline:
        read = subprocess.run(["/usr/bin/python3", str(TREE_READER)], capture_output=True,
                              text=True, timeout=60)
        if read.returncode == 0:
            text = all_text(json.loads(read.stdout))
            missing = [title for title in titles if title not in text]
            if not missing:
                print(f"the page shows all {len(titles)} deck titles")
                return
        time.sleep(0.5)
    sys.exit(f"the page did not show these deck titles: {', '.join(missing)}")


if __name__ == "__main__":
    main()
