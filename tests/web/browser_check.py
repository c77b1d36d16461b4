#!/usr/bin/python3
"""browser_check.py SERVER OUTDIR — the online tables in a real browser.

Starts the score server (SERVER) on a free loopback port with a fresh
database holding a table with hostile names, opens the pages in headless
Chromium, and checks that
  - the rows read in the browser's DOM are the rows the game shows, names as text;
  - the browser logged nothing from the page (no script error, no refused
    resource, no failed load);
  - screenshots at a desktop and a phone width come out (OUTDIR/desktop.png,
    OUTDIR/phone.png, OUTDIR/front.png).
Exit status 0 when all holds."""
import os
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

import html5lib

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--hide-scrollbars", "--enable-logging=stderr", "--v=0"]

# (name as stored, 8-bit; name as read; score; day of March 2026)
ROWS = [
    (b"Dangle King", "Dangle King", 48210, 12),
    (b"<script>alert(1)</script", "<script>alert(1)</script", 39990, 11),
    (b"Zo\xeb & \"Ann\"", "Zo\u00eb & \"Ann\"", 31500, 10),
    (b"tab\there\x1b[0m", "tab09here1B[0m", 27025, 9),
    (b"M\xfcller's rope", "M\u00fcller's rope", 27025, 10),
    (b"</td><td>9999", "</td><td>9999", 19000, 8),
    (b"ropes&bubbles", "ropes&bubbles", 15120, 7),
    (b"\xa3\xa5\xa9 \xbfqu\xe9?", "\u00a3\u00a5\u00a9 \u00bfqu\u00e9?", 9001, 6),
    (b"Swingin' Sam", "Swingin' Sam", 7600, 5),
    (b"nine\x85", "nine85", 120, 4),
]


def stamp(year, month, day, hour=20):
    """A timestamp of the game's own encoding."""
    return ((year * 12 + month) * 31 + day) * 86400 + hour * 3600


# Scores of the records verified (a replay kept beside them).
VERIFIED = (48210, 27025)


def expected_rows():
    # Best first, the newer of two equal scores first; the verified ones
    # marked, with their replay's link, in a column of their own.
    order = sorted(ROWS, key=lambda r: (-r[2], -stamp(2026, 3, r[3])))
    return [[str(i + 1), r[1], "%012d" % r[2], "%02d-03-2026" % r[3], "0",
             "verified replay" if r[2] in VERIFIED else ""] for i, r in enumerate(order)]


def start_server(binary, folder):
    with open(os.path.join(folder, "motd.txt"), "wb") as f:
        f.write(b"Welcome to the online tables!\nNames like <b>this</b> & \"that\" stay text.\n")
    server = subprocess.Popen([binary, "--port", "0", "--bind", "127.0.0.1", "--db", os.path.join(folder, "scores.db"),
                               "--motd", os.path.join(folder, "motd.txt")], stdout=subprocess.PIPE)
    line = server.stdout.readline().decode()
    if not line.startswith("listening on "):
        server.kill()
        raise SystemExit("the server did not start: " + line)
    return server, int(line.rsplit(":", 1)[1])


def fill(folder):
    db = sqlite3.connect(os.path.join(folder, "scores.db"))
    now = int(time.time())
    db.execute("INSERT INTO users(name, pwhash, created) VALUES('browser', 'x', ?)", (now,))
    for i, (name, _, score, day) in enumerate(ROWS):
        db.execute("INSERT INTO records(user, tableno, score, name, badges, stamp, level, mode, flags, quit, bests, "
                   "received) VALUES('browser', 0, ?, CAST(? AS TEXT), 0, ?, 0, 0, 0, 0, '0', ?)",
                   (score, name, stamp(2026, 3, day) + i, now - 3600 + i))
    db.execute("UPDATE records SET verified = 1 WHERE score IN (?, ?)", VERIFIED)
    db.execute("INSERT INTO replays(record, bytes, verified_at) SELECT id, X'4d5244', ? FROM records "
               "WHERE verified = 1", (now,))
    db.commit()
    db.close()


def chromium(profile, url, *extra):
    run = subprocess.run(["chromium", *CHROMIUM_FLAGS, "--user-data-dir=" + profile, *extra, url],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=90)
    log = run.stderr.decode(errors="replace")
    page_lines = [l for l in log.splitlines() if ":CONSOLE" in l]
    return run.returncode, run.stdout.decode(errors="replace"), page_lines


def dom_rows(dom):
    root = html5lib.parse(dom, namespaceHTMLElements=False)
    rows = []
    for body in root.iter("tbody"):
        for tr in body.iter("tr"):
            rows.append(["".join(td.itertext()) for td in tr.iter("td")])
    return root, rows


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def main():
    binary, outdir = sys.argv[1], sys.argv[2]
    if not shutil.which("chromium"):
        print("chromium is not installed (scripts/deps.sh test)")
        return 1
    os.makedirs(outdir, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="mrd-web-")
    server = None
    failures = []
    try:
        server, port = start_server(binary, folder)
        fill(folder)
        base = "http://127.0.0.1:%d" % port

        def fresh_profile():
            return tempfile.mkdtemp(prefix="profile-", dir=folder)

        status, dom, console = chromium(fresh_profile(), base + "/tables/easy", "--dump-dom")
        if status != 0:
            failures.append("chromium --dump-dom ended with %d" % status)
        root, rows = dom_rows(dom)
        if rows != expected_rows():
            failures.append("rows in the DOM:\n  %r\nexpected:\n  %r" % (rows, expected_rows()))
        if list(root.iter("script")):
            failures.append("the DOM holds a script element")
        if console:
            failures.append("the browser logged from the page:\n  " + "\n  ".join(console))

        status, dom, console = chromium(fresh_profile(), base + "/", "--dump-dom")
        root, _ = dom_rows(dom)
        motd = ["".join(p.itertext()) for s in root.iter("section") if s.get("class") == "motd" for p in s.iter("p")]
        if motd != ["Welcome to the online tables!", "Names like <b>this</b> & \"that\" stay text."]:
            failures.append("message of the day in the DOM: %r" % motd)
        if console:
            failures.append("the browser logged from the front page:\n  " + "\n  ".join(console))

        for name, url, width, height in [("desktop", "/tables/easy", 1280, 900), ("phone", "/tables/easy", 390, 844),
                                         ("front", "/", 1280, 800)]:
            shot = os.path.join(outdir, name + ".png")
            if os.path.exists(shot):
                os.remove(shot)
            status, _, console = chromium(fresh_profile(), base + url, "--window-size=%d,%d" % (width, height),
                                          "--virtual-time-budget=5000", "--screenshot=" + shot)
            size = png_size(shot) if os.path.exists(shot) else None
            if status != 0 or size is None:
                failures.append("no %s screenshot (chromium status %d)" % (name, status))
            elif size[0] != width:
                failures.append("%s screenshot is %dx%d, not %d wide" % (name, size[0], size[1], width))
            if console:
                failures.append("the browser logged at the %s width:\n  %s" % (name, "\n  ".join(console)))
    finally:
        if server:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
        shutil.rmtree(folder, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("rows, message and log as expected; screenshots in " + outdir)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
