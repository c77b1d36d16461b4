#!/usr/bin/python3
"""page_text.py FILE — parses a page of the online tables with html5lib in
strict mode (any parse error fails) and prints what a reader sees, one item
a line: "title", "h1", each table row ("row" and its cells), "empty",
"motd" lines, "leader" names and the targets of "replay" links, fields
split by TABs.
Exit status 1 with the parse error when the page is not valid HTML."""
import sys

import html5lib


def text(node):
    return "".join(node.itertext())


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        root = parser.parse(data, transport_encoding="utf-8")
    except html5lib.html5parser.ParseError as e:
        print("error\t" + str(e))
        return 1
    out = []
    for t in root.iter("title"):
        out.append(("title", text(t)))
    for h in root.iter("h1"):
        out.append(("h1", text(h)))
    for body in root.iter("tbody"):
        for tr in body.iter("tr"):
            out.append(("row",) + tuple(text(td) for td in tr.iter("td")))
    for el in root.iter():
        cls = (el.get("class") or "").split()
        if el.tag == "p" and "empty" in cls:
            out.append(("empty", text(el)))
        if el.tag == "section" and "motd" in cls:
            for p in el.iter("p"):
                out.append(("motd", text(p)))
        if el.tag == "p" and "leader" in cls:
            for span in el.iter("span"):
                if "name" in (span.get("class") or "").split():
                    out.append(("leader", text(span)))
        if el.tag == "a" and (el.get("href") or "").startswith("/enscore/replays/"):
            out.append(("replay", el.get("href")))
        if el.tag == "script":
            out.append(("script", text(el)))
        for attr, value in el.attrib.items():
            if attr.startswith("on"):
                out.append(("handler", attr))
    sys.stdout.buffer.write("".join("\t".join(item) + "\n" for item in out).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
