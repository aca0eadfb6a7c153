#!/usr/bin/env python3
"""The browser test of `htmlfilter html`.

For every document given, the page that `htmlfilter html` makes of it is
opened in headless Chromium, driven through the DevTools protocol over a pipe
(no port, no network), and checked through the browser's DOM:

- the page's visible text (with its title and meta values) holds every word
  that `htmlfilter text` prints, leaving out what the text renderer adds of
  its own (link numbers, the "References" list, the "Footnotes" heading, the
  labels of the property header, the brackets of image stand-ins);
- every table's cells are as wide as the cell descriptions of the filter's
  calls say (the trace's SoCellFormat widths at 15 twips to the CSS pixel,
  within a few pixels), tables matched in the order they begin;
- the page holds no script, frame, object, form, image or other element that
  loads or runs something, no event handler attribute and no link with a
  scheme other than http, https, mailto or ftp, and the browser requests
  nothing but the page itself.

A screenshot of each page is kept in the output folder. Chromium runs as the
user given with --user (the caller creates it) with its sandbox on; when the
sandbox cannot start (the kernel does not allow its namespaces), it runs again
with --no-sandbox and says so. A browser that does not start fails the test.
"""

import argparse
import base64
import fcntl
import json
import os
import pwd
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

VIEWPORT_WIDTH = 720
MAX_SCREENSHOT_HEIGHT = 4000
TOLERANCE_PX = 2.0
TWIPS_PER_PX = 15.0
# Tables nested deeper than this are written as paragraphs.
MAX_TABLE_DEPTH = 24
ALLOWED_SCHEMES = {"http", "https", "mailto", "ftp"}

FLAGS = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--disable-default-apps",
    "--disable-dev-shm-usage",
    "--metrics-recording-only",
    "--mute-audio",
    "--hide-scrollbars",
    "--remote-debugging-pipe",
]

PAGE_JS = r"""
(() => {
  const out = {};
  out.text = document.body ? document.body.innerText : '';
  // An image stands as an inline block of its alternative text, and the text
  // of adjacent inline blocks runs together in innerText: its words count
  // on their own.
  out.text += '\n' + [...document.querySelectorAll('[role=img]')].map(e => e.textContent).join('\n');
  out.head = [document.title].concat(
      [...document.querySelectorAll('meta[name]')].map(m => m.getAttribute('name') + ' ' + m.content));
  out.forbidden = [...document.querySelectorAll(
      'script,noscript,iframe,frame,frameset,object,embed,applet,form,input,button,textarea,select,' +
      'link,img,picture,svg,math,base,video,audio,source,track,template,portal')].map(e => e.tagName);
  out.handlers = [];
  for (const e of document.querySelectorAll('*'))
    for (const a of e.attributes)
      if (/^on/i.test(a.name)) out.handlers.push(e.tagName + ' ' + a.name);
  out.links = [...document.querySelectorAll('[href],[src],[srcset],[action],[formaction],[data]')].map(
      e => e.tagName + ' ' + (e.getAttribute('href') ?? e.getAttribute('src') ?? e.getAttribute('srcset') ??
                              e.getAttribute('action') ?? e.getAttribute('formaction') ?? e.getAttribute('data')));
  out.tables = [...document.querySelectorAll('table')].filter(t => !t.closest('section.footnotes')).map(t => {
    const cells = [];
    const taken = [];
    [...t.rows].forEach((tr, r) => {
      let c = 0;
      for (const td of tr.cells) {
        while ((taken[r] || [])[c]) c++;
        for (let y = r; y < r + td.rowSpan; y++) {
          taken[y] = taken[y] || [];
          for (let x = c; x < c + td.colSpan; x++) taken[y][x] = true;
        }
        cells.push({row: r, col: c, span: td.colSpan, width: td.getBoundingClientRect().width});
        c += td.colSpan;
      }
    });
    return cells;
  });
  return out;
})()
"""


class BrowserError(Exception):
    pass


class Browser:
    """One Chromium process driven over --remote-debugging-pipe."""

    def __init__(self, exe, user, sandbox):
        self.profile = tempfile.mkdtemp(prefix="hf-chromium-")
        self.log_path = os.path.join(self.profile, "chromium.log")
        kwargs = {}
        if user:
            ent = pwd.getpwnam(user)
            os.chown(self.profile, ent.pw_uid, ent.pw_gid)
            kwargs = {"user": ent.pw_uid, "group": ent.pw_gid, "extra_groups": []}
        os.chmod(self.profile, 0o700)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.profile,
            "XDG_CONFIG_HOME": os.path.join(self.profile, "config"),
            "XDG_CACHE_HOME": os.path.join(self.profile, "cache"),
            "LANG": "C.UTF-8",
        }
        cmd_r, cmd_w = os.pipe()
        res_r, res_w = os.pipe()
        args = [exe] + FLAGS + ["--user-data-dir=" + os.path.join(self.profile, "data")]
        if not sandbox:
            args.append("--no-sandbox")
        args.append("about:blank")
        self.log = open(self.log_path, "wb")
        self.proc = spawn_with_pipe_fds(args, (cmd_r, res_w), stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=self.log, env=env, **kwargs)
        os.close(cmd_r)
        os.close(res_w)
        self.w, self.r = cmd_w, res_r
        self.buf = b""
        self.next_id = 0
        self.events = []

    def log_text(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def _read_message(self, deadline):
        while b"\0" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("no answer from the browser")
            ready, _, _ = select.select([self.r], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.r, 1 << 20)
            if not chunk:
                raise BrowserError("the browser closed its pipe (exit status %s)" % self.proc.poll())
            self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def call(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        try:
            os.write(self.w, json.dumps(msg).encode() + b"\0")
        except OSError as e:
            raise BrowserError("cannot write to the browser: %s" % e)
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def wait_event(self, name, session, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == name and e.get("sessionId") == session:
                    return self.events.pop(i)
            self.events.append(self._read_message(deadline))

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except BrowserError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.w)
        os.close(self.r)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def spawn_with_pipe_fds(cmd, fds, **kwargs):
    """Starts cmd with fds[0] as its fd 3 and fds[1] as its fd 4 (where
    --remote-debugging-pipe expects them), leaving this process's own fds 3
    and 4 as they were."""
    saved = {}
    for target in (3, 4):
        try:
            saved[target] = fcntl.fcntl(target, fcntl.F_DUPFD_CLOEXEC, 10)
        except OSError:
            saved[target] = None
    high = [fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10) for fd in fds]
    try:
        for target, fd in zip((3, 4), high):
            os.dup2(fd, target, inheritable=True)
        return subprocess.Popen(cmd, pass_fds=(3, 4), **kwargs)
    finally:
        for fd in high:
            os.close(fd)
        for target in (3, 4):
            if saved[target] is None:
                os.close(target)
            else:
                os.dup2(saved[target], target, inheritable=False)
                os.close(saved[target])


def start_browser(exe, user):
    """Chromium with its sandbox, or without where the kernel refuses it."""
    b = Browser(exe, user, sandbox=True)
    try:
        version = b.call("Browser.getVersion", timeout=30)
        print("browser: %s, sandbox on, as user %s" % (version.get("product"), user or pwd.getpwuid(os.getuid()).pw_name))
        return b
    except BrowserError as e:
        error = str(e)
        log = b.log_text()
        b.close()
    reason = next((l for l in log.splitlines() if "sandbox" in l.lower() or "namespace" in l.lower()), "")
    if not reason:
        raise BrowserError("the browser did not start: %s\n%s" % (error, log))
    print("browser: the kernel does not allow Chromium's sandbox here (%s); running with --no-sandbox" %
          reason.strip()[:200])
    b = Browser(exe, user, sandbox=False)
    try:
        version = b.call("Browser.getVersion", timeout=30)
    except BrowserError as e2:
        log = b.log_text()
        b.close()
        raise BrowserError("the browser did not start without its sandbox either: %s\n%s" % (e2, log))
    print("browser: %s, sandbox off, as user %s" % (version.get("product"), user or pwd.getpwuid(os.getuid()).pw_name))
    return b


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise BrowserError("%s failed (%d): %s" % (" ".join(cmd), r.returncode, r.stderr.decode("utf-8", "replace")))
    return r.stdout


WORD = re.compile(r"\w+", re.UNICODE)


def words(text):
    counts = {}
    for w in WORD.findall(text):
        counts[w] = counts.get(w, 0) + 1
    return counts


HEADER_LABEL = re.compile(r"^(Title|Author|Description|Keywords|Subject|Generator|Version|Base|Property \d+):\s")


def text_renderer_words(text):
    """The words `htmlfilter text` prints of the document itself."""
    lines = text.split("\n")
    # The closing list of link addresses.
    for i in range(len(lines) - 1, -1, -1):
        if lines[i] == "References" and all(re.match(r"^\s+\d+\. ", l) or not l for l in lines[i + 1:]):
            lines = lines[:i]
            break
    # The property header: the lines before the first blank line, when it
    # opens the output; its labels are the renderer's.
    if lines and ":" in lines[0]:
        for i, l in enumerate(lines):
            if not l:
                break
            lines[i] = HEADER_LABEL.sub("", l)
    lines = [l for l in lines if l != "Footnotes"]
    body = "\n".join(lines)
    body = re.sub(r"\[image(: )?", " ", body)
    body = re.sub(r"\[\d+\]", " ", body)
    return words(body)


def trace_tables(trace):
    """Column widths (twips) of each table the calls describe, in the order
    the tables begin, leaving out tables in hidden regions (comments,
    footnote bodies) and tables nested too deep; None for a table without
    descriptions."""
    tables, stack, hidden = [], [], 0
    for line in trace.split("\n"):
        parts = line.split(" ", 1)
        name = parts[0]
        if name == "SoTableBegin":
            t = {"rows": [], "shown": hidden == 0 and len(stack) < MAX_TABLE_DEPTH}
            stack.append(t)
            tables.append(t)
        elif name == "SoTableEnd" and stack:
            stack.pop()
        elif name == "SoRowFormat" and stack:
            stack[-1]["rows"].append([])
        elif name == "SoCellFormat" and stack and stack[-1]["rows"]:
            fields = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", parts[1].split("}")[0])]
            stack[-1]["rows"][-1].append(fields[4])
        elif name == "SoRangeBegin" and parts[1].startswith("0xa00a0000 "):
            hidden += 1
        elif name == "SoRangeEnd" and parts[1].startswith("0xa00a0000 "):
            hidden = max(0, hidden - 1)
    out = []
    for t in tables:
        if not t["shown"] or not any(t["rows"]):
            continue
        cols = max(len(r) for r in t["rows"])
        widths = []
        for c in range(cols):
            w = next((r[c] for r in t["rows"] if c < len(r) and r[c]), 0)
            widths.append(w or 720)
        out.append(widths)
    return out


def check_page(browser, tool, doc, out_dir, name):
    """Returns the list of failures for one document."""
    failures = []
    page = os.path.join(out_dir, name + ".html")
    with open(page, "wb") as f:
        f.write(run([tool, "html", doc]))
    text = run([tool, "text", "--width", "10000", doc]).decode("utf-8", "replace")
    trace = run([tool, "trace", doc]).decode("utf-8", "replace")

    # The browser's user reads the page from a folder of its own.
    view = tempfile.mkdtemp(prefix="hf-page-")
    os.chmod(view, 0o755)
    copy = os.path.join(view, name + ".html")
    shutil.copyfile(page, copy)
    os.chmod(copy, 0o644)
    url = "file://" + urllib.parse.quote(copy)
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.call("Page.enable", session=session)
        browser.call("Network.enable", session=session)
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": VIEWPORT_WIDTH, "height": 100, "deviceScaleFactor": 1, "mobile": False}, session)
        browser.call("Page.navigate", {"url": url}, session)
        browser.wait_event("Page.loadEventFired", session)
        result = browser.call("Runtime.evaluate", {"expression": PAGE_JS, "returnByValue": True}, session)
        if "exceptionDetails" in result:
            raise BrowserError("the check script failed: %s" % result["exceptionDetails"])
        dom = result["result"]["value"]
        size = browser.call("Page.getLayoutMetrics", session=session)["cssContentSize"]
        height = min(int(size["height"]) + 1, MAX_SCREENSHOT_HEIGHT)
        shot = browser.call("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": VIEWPORT_WIDTH, "height": height, "scale": 1}}, session)
        with open(os.path.join(out_dir, name + ".png"), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        requests = [e["params"]["request"]["url"] for e in browser.events
                    if e.get("method") == "Network.requestWillBeSent" and e.get("sessionId") == session]
        browser.events = [e for e in browser.events if e.get("sessionId") != session]
        browser.call("Target.closeTarget", {"targetId": target})
    finally:
        shutil.rmtree(view, ignore_errors=True)

    # Words.
    pool = words(dom["text"] + "\n" + "\n".join(dom["head"]))
    wanted = text_renderer_words(text)
    missing = sorted(w for w, n in wanted.items() if pool.get(w, 0) < n)
    if missing:
        failures.append("words the text renderer prints are not on the page: %s" % " ".join(missing[:20]))

    # Column widths.
    described = trace_tables(trace)
    if len(described) != len(dom["tables"]):
        failures.append("the calls describe %d tables, the page shows %d" % (len(described), len(dom["tables"])))
    outside = 0
    for i, (widths, cells) in enumerate(zip(described, dom["tables"])):
        for cell in cells:
            cols = widths[cell["col"]:cell["col"] + cell["span"]]
            if len(cols) != cell["span"]:
                # Content the calls put past the described columns: the page
                # gives it a column of its own, which no description sizes.
                outside += 1
                continue
            want = sum(cols) / TWIPS_PER_PX
            if abs(cell["width"] - want) > TOLERANCE_PX:
                failures.append("table %d: the cell at row %d column %d is %.1f px wide, the calls say %.1f px" %
                                (i + 1, cell["row"], cell["col"], cell["width"], want))

    # Nothing that runs or loads.
    if dom["forbidden"]:
        failures.append("elements that run or load something: %s" % " ".join(sorted(set(dom["forbidden"]))))
    if dom["handlers"]:
        failures.append("event handler attributes: %s" % " ".join(dom["handlers"][:10]))
    for link in dom["links"]:
        tag, _, value = link.partition(" ")
        m = re.match(r"^\s*([A-Za-z][A-Za-z0-9+.-]*):", value)
        if tag != "A" or (m and m.group(1).lower() not in ALLOWED_SCHEMES):
            failures.append("a reference that is not an allowed link: %s" % link)
    others = [u for u in requests if u != url]
    if others:
        failures.append("the browser requested more than the page: %s" % " ".join(others[:5]))

    tables = len(described)
    cells = sum(len(c) for c in dom["tables"])
    print("  %-40s %s: %d words, %d tables, %d cells measured%s, screenshot %s.png" % (
        name, "ok" if not failures else "FAILED", sum(wanted.values()), tables, cells - outside,
        " (%d outside the described columns)" % outside if outside else "", name))
    return failures


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tool", required=True, help="the htmlfilter command")
    ap.add_argument("--out", required=True, help="folder for the pages and screenshots")
    ap.add_argument("--user", help="run the browser as this user (when running as root)")
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ap.add_argument("docs", nargs="+")
    args = ap.parse_args()
    if os.getuid() == 0 and not args.user:
        print("browser test: as root, --user names the unprivileged user to run Chromium as", file=sys.stderr)
        return 2
    if not shutil.which(args.chromium):
        print("browser test: no Chromium (%s); install the chromium package" % args.chromium, file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    try:
        browser = start_browser(args.chromium, args.user)
    except BrowserError as e:
        print("browser test: %s" % e, file=sys.stderr)
        return 1
    failed = 0
    try:
        for doc in args.docs:
            # Pages of the corpus are named by their path in it, others by their file name.
            rel = doc.split("/realworld/", 1)[1] if "/realworld/" in doc else os.path.basename(doc)
            name = re.sub(r"[^A-Za-z0-9_.-]+", "-", os.path.splitext(rel)[0]).strip("-.")
            try:
                failures = check_page(browser, args.tool, doc, args.out, name)
            except BrowserError as e:
                failures = [str(e)]
            for f in failures:
                print("    " + f)
            failed += bool(failures)
    finally:
        browser.close()
    print("browser test: %d of %d pages passed" % (len(args.docs) - failed, len(args.docs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
