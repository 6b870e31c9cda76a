#!/usr/bin/python3
# Prints the accessibility tree of the application named argv[1] (default "verbolt") as a screen
# reader reads it over AT-SPI: one JSON object per node,
# { role, name, live?, focused?, text?, children? }. "live" is the node's aria-live politeness;
# "focused" is there (true) on the nodes that hold the keyboard focus; "text" the node's own text,
# with the text of the children it embeds put in place of their U+FFFC marks; "expanded" is there
# (true or false) on the nodes that open and close something, such as a menu's button; "lang" the
# node's language (its locale, as "pt-PT" or "pt_PT"), there where it differs from its parent's. Prints
# null when no such application is on the bus.
# Run with the system python3 (Debian's python3-pyatspi).

import json
import sys

import pyatspi

MAX_DEPTH = 80
EMBEDDED = "\ufffc"


def attributes(accessible):
    try:
        return dict(pair.split(":", 1) for pair in accessible.getAttributes() if ":" in pair)
    except Exception:  # an object gone while being read
        return {}


def own_text(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def locale(accessible):
    try:
        return accessible.get_object_locale() or ""
    except Exception:  # an object gone while being read, or no locale
        return ""


def read(accessible, depth=0, parent_lang=""):
    node = {"role": accessible.getRoleName(), "name": accessible.name or ""}
    lang = locale(accessible)
    if lang and lang != parent_lang:
        node["lang"] = lang
    live = attributes(accessible).get("live")
    if live:
        node["live"] = live
    try:
        state = accessible.getState()
        if state.contains(pyatspi.STATE_FOCUSED):
            node["focused"] = True
        if state.contains(pyatspi.STATE_EXPANDABLE):
            node["expanded"] = state.contains(pyatspi.STATE_EXPANDED)
    except Exception:  # an object gone while being read
        pass
    children = []
    if depth < MAX_DEPTH:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                children.append(read(child, depth + 1, lang or parent_lang))
    text = own_text(accessible)
    if text is not None:
        embedded = iter(child.get("text", "") for child in children)
        node["text"] = "".join(next(embedded, "") if ch == EMBEDDED else ch for ch in text)
    if children:
        node["children"] = children
    return node


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else "verbolt"
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == wanted:
            json.dump(read(application), sys.stdout)
            return
    json.dump(None, sys.stdout)


main()
