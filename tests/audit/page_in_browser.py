#!/usr/bin/python3
"""The audit page in a real browser: headless Chromium, driven by Selenium, with the network
cut off. On small made sets and on slices of the Fashion-MNIST samples it checks that every
picture loads, that no request leaves the file, that nothing is logged as an error, that the
numbers and downloads are the finders' own, that a hostile names file runs nothing and that
the light and the dark look both render. With --screenshot PNG it also photographs the page
of the whole Fashion-MNIST test set against its training set."""

import argparse
import base64
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

SKIP = 77
FASHION = "/usr/share/datasets/fashion-mnist"


def idx(signature, dims, data):
    return struct.pack(">I", signature) + b"".join(struct.pack(">I", d) for d in dims) + bytes(data)


def noise(seed, size=64):
    state = (seed * 2654435761 + 12345) & 0xFFFFFFFF
    out = bytearray()
    for _ in range(size):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out.append((state >> 16) & 0xFF)
    return out


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def made_sets(work):
    """IMAGES with a duplicate that disagrees on its label, OTHER with a duplicate and a leak."""
    images = [noise(i) for i in range(7)] + [noise(0)]
    labels = [i % 3 for i in range(7)] + [1]
    other = [noise(100 + i) for i in range(10)] + [noise(109), noise(3)]
    other_labels = [i % 3 for i in range(10)] + [0, 0]
    return {
        "images": write(os.path.join(work, "test.idx"), idx(0x803, [8, 8, 8], b"".join(images))),
        "labels": write(os.path.join(work, "test-labels.idx"), idx(0x801, [8], labels)),
        "other": write(os.path.join(work, "train.idx"), idx(0x803, [12, 8, 8], b"".join(other))),
        "other_labels": write(os.path.join(work, "train-labels.idx"), idx(0x801, [12], other_labels)),
    }


def fashion_slices(samples, work, tests, trains):
    """The first images of the unpacked samples and their labels, as sets of their own."""
    out = {}
    for name, count, key in (("t10k", tests, "images"), ("train", trains, "other")):
        source = os.path.join(samples, name + "-images.idx")
        labels = os.path.join(FASHION, name + "-labels-idx1-ubyte.gz")
        if not os.path.exists(source) or not os.path.exists(labels):
            return None
        with open(source, "rb") as f:
            f.seek(16)
            data = f.read(count * 784)
        with gzip.open(labels, "rb") as f:
            f.seek(8)
            classes = f.read(count)
        out[key] = write(os.path.join(work, name + "-slice.idx"), idx(0x803, [count, 28, 28], data))
        label_key = "labels" if key == "images" else "other_labels"
        out[label_key] = write(os.path.join(work, name + "-slice-labels.idx"), idx(0x801, [count], classes))
    return out


def run(cli, *arguments, expect=(0, 1)):
    done = subprocess.run([cli, *arguments], capture_output=True, text=True, timeout=600)
    if done.returncode not in expect:
        raise AssertionError("%s %s gave %d: %s%s" % (cli, " ".join(arguments), done.returncode,
                                                     done.stdout, done.stderr))
    return done


def browser():
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     # Every host name resolves to nothing: a request that leaves the file fails
                     # and is seen in the performance log.
                     "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost",
                     "--window-size=1280,900", "--no-first-run", "--disable-extensions",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-default-apps"):
        options.add_argument(argument)
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


class Page:
    def __init__(self, driver, path, problems, title):
        self.driver, self.path, self.problems, self.title = driver, path, problems, title
        driver.get_log("performance")  # what came before this page
        driver.get_log("browser")
        driver.get("file://" + os.path.abspath(path))

    def fail(self, what):
        self.problems.append("%s: %s" % (self.title, what))

    def check(self, condition, what):
        if not condition:
            self.fail(what)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def download(self, name):
        links = self.driver.find_elements(By.CSS_SELECTOR, 'a[download="%s"]' % name)
        self.check(len(links) == 1, "one download named %s" % name)
        if not links:
            return None
        href = links[0].get_attribute("href")
        prefix = "data:text/csv;base64,"
        self.check(href.startswith(prefix), "%s is a data: address" % name)
        return base64.b64decode(href[len(prefix):]).decode("utf-8")

    def sound(self, least_pictures):
        """What every page must be, whatever its sets."""
        pictures = self.js("""return [...document.images].map(i => ({
            ok: i.complete && i.naturalWidth > 0, alt: i.getAttribute('alt'),
            src: i.getAttribute('src').slice(0, 22), lazy: i.loading === 'lazy',
            rendering: getComputedStyle(i).imageRendering,
            scaled: i.width !== i.naturalWidth || i.height !== i.naturalHeight}))""")
        self.check(len(pictures) >= least_pictures,
                   "%d pictures, %d at least" % (len(pictures), least_pictures))
        for n, p in enumerate(pictures):
            self.check(p["ok"], "picture %d loads" % n)
            self.check(bool(p["alt"]), "picture %d has an alt" % n)
            self.check(p["src"] == "data:image/png;base64,", "picture %d is a PNG inside" % n)
            self.check(not p["lazy"], "picture %d is not lazily loaded" % n)
            self.check(p["rendering"] == "pixelated", "picture %d is pixelated" % n)
            self.check(not p["scaled"], "picture %d is shown at its own size" % n)
        self.check(self.js("return document.scripts.length") == 0, "no script")
        handlers = self.js("""return [...document.querySelectorAll('*')].flatMap(e =>
            [...e.attributes].filter(a => a.name.startsWith('on')).map(a => a.name))""")
        self.check(handlers == [], "no event attribute: %s" % handlers)
        self.check(self.js("return document.documentElement.lang") == "en", "lang")
        self.check(self.js("return [...document.querySelectorAll('table')]"
                           ".every(t => t.querySelector('th'))"), "header cells in every table")
        missing = self.js("""return [...document.querySelectorAll('a[href^="#"]')]
            .map(a => a.getAttribute('href').slice(1)).filter(id => !document.getElementById(id))""")
        self.check(missing == [], "every link of the contents leads somewhere: %s" % missing)
        outside = self.js("""return [...document.querySelectorAll('[src],[href]')]
            .map(e => e.getAttribute('src') || e.getAttribute('href'))
            .filter(a => !a.startsWith('data:') && !a.startsWith('#'))""")
        self.check(outside == [], "no address outside the file: %s" % outside[:3])
        self.requests_stay_inside()
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.check(errors == [], "no console error: %s" % errors[:3])
        self.both_looks()

    def requests_stay_inside(self):
        page = "file://" + os.path.abspath(self.path)
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] != "Network.requestWillBeSent":
                continue
            url = message["params"]["request"]["url"]
            self.check(url == page or url.startswith("data:"), "a request left the file: " + url[:80])

    def both_looks(self):
        looks = {}
        for scheme in ("light", "dark"):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            looks[scheme] = self.js("""const c = getComputedStyle(document.body);
                const h = document.querySelector('h1').getBoundingClientRect();
                return [c.backgroundColor, c.color, h.height > 0]""")
        for scheme, (background, colour, shown) in looks.items():
            self.check(shown, "the %s look shows the title" % scheme)
            level = sum(int(v) for v in re.findall(r"\d+", background)[:3]) / 3
            self.check(level > 200 if scheme == "light" else level < 60,
                       "the %s look's background is %s" % (scheme, background))
            self.check(background != colour, "the %s look's text stands out" % scheme)
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def count_rows(csv):
    return max(csv.count("\n") - 1, 0)


def made_page(cli, work, driver, problems):
    sets = made_sets(work)
    names = write(os.path.join(work, "names.txt"),
                  b"<script>window.ran = 1</script>\n<img src=x onerror=\"window.ran = 2\">\n"
                  b"fish & \"chips\"\n")
    page = os.path.join(work, "made.html")
    common = ["--labels", sets["labels"], "--against", sets["other"], "--other-labels",
              sets["other_labels"], "--names", names]
    run(cli, "audit", sets["images"], *common, "-k", "3", "-o", page, "--quiet")
    p = Page(driver, page, problems, "made sets")
    p.sound(least_pictures=10)
    p.check(p.js("return window.ran === undefined"), "the names file runs nothing")
    classes = p.text("class-table")
    p.check("<script>window.ran = 1</script>" in classes, "a name shows its characters as text")
    p.check('fish & "chips"' in classes, "& and quotes show as themselves")
    finders = {
        "leaks.csv": ["dups", sets["images"], sets["other"], "--near", "5", "--labels", sets["labels"],
                      "--other-labels", sets["other_labels"], "--names", names, "--csv"],
        "duplicates.csv": ["dups", sets["images"], "--near", "5", "--labels", sets["labels"],
                           "--names", names, "--csv"],
        "suspects.csv": ["knn", sets["images"], "--against", sets["other"], "-k", "3", "--labels",
                         sets["labels"], "--other-labels", sets["other_labels"], "--names", names,
                         "--suspects"],
    }
    for name, arguments in finders.items():
        theirs = os.path.join(work, "finder-" + name)
        run(cli, *arguments, theirs, "--force")
        with open(theirs, encoding="utf-8") as f:
            p.check(p.download(name) == f.read(), "%s is the finder's CSV" % name)
    p.check(p.text("verdict-leaks") == "1", "one leak shown")
    p.check(p.text("dups-images-disagree") == "1", "the duplicate's labels disagree")


def fashion_page(cli, samples, work, driver, problems, tests, trains):
    sets = fashion_slices(samples, work, tests, trains)
    if sets is None:
        return False
    page = os.path.join(work, "fashion.html")
    run(cli, "audit", sets["images"], "--labels", sets["labels"], "--against", sets["other"],
        "--other-labels", sets["other_labels"], "--names", "fashion-mnist", "-o", page, "--quiet")
    p = Page(driver, page, problems, "Fashion-MNIST slices")
    p.sound(least_pictures=20)
    bars = p.js("return [...document.querySelectorAll('#class-table .bar')].map(b => b.offsetWidth)")
    p.check(len(bars) == 20 and min(bars) > 0, "every class's share drawn as a bar: %s" % bars)
    knn = run(cli, "knn", sets["images"], "--against", sets["other"], "-k", "10", "--labels",
              sets["labels"], "--other-labels", sets["other_labels"], "--names", "fashion-mnist",
              "--suspects", os.path.join(work, "suspects.csv"), "--force").stdout
    accuracy = re.search(r"accuracy (\d\.\d{4})", knn).group(1)
    p.check(p.text("accuracy") == accuracy, "accuracy %s as knn prints it" % accuracy)
    with open(os.path.join(work, "suspects.csv"), encoding="utf-8") as f:
        suspects = f.read()
    p.check(p.download("suspects.csv") == suspects, "suspects.csv is knn's")
    p.check(p.text("suspects").replace(",", "") == str(count_rows(suspects)), "suspects counted")
    leaks = os.path.join(work, "leaks.csv")
    run(cli, "dups", sets["images"], sets["other"], "--near", "5", "--labels", sets["labels"],
        "--other-labels", sets["other_labels"], "--names", "fashion-mnist", "--csv", leaks, "--force")
    with open(leaks, encoding="utf-8") as f:
        leak_rows = f.read()
    p.check(p.download("leaks.csv") == leak_rows, "leaks.csv is dups'")
    p.check(p.text("verdict-leaks").replace(",", "") == str(count_rows(leak_rows)), "leaks counted")
    size = os.path.getsize(page)
    p.check(size < 4_000_000, "the page is %d bytes" % size)
    return True


def screenshot(cli, work, driver, target):
    page = os.path.join(work, "whole.html")
    run(cli, "audit", FASHION + "/t10k-images-idx3-ubyte.gz", "--labels",
        FASHION + "/t10k-labels-idx1-ubyte.gz", "--against", FASHION + "/train-images-idx3-ubyte.gz",
        "--other-labels", FASHION + "/train-labels-idx1-ubyte.gz", "--names", "fashion-mnist",
        "-o", page, "--quiet")
    driver.set_window_size(1200, 1600)
    driver.get("file://" + page)
    driver.save_screenshot(target)
    print("screenshot written to", target, "of a page of", os.path.getsize(page), "bytes")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--tests", type=int, default=300, help="Fashion-MNIST test images taken")
    parser.add_argument("--trains", type=int, default=1500, help="training images taken")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("chromium and chromium-driver are not installed (scripts/setup.sh installs them)")
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    problems = []
    driver = browser()
    try:
        if args.screenshot:
            screenshot(args.cli, args.work, driver, args.screenshot)
            return 0
        made_page(args.cli, args.work, driver, problems)
        fashion = fashion_page(args.cli, args.samples, args.work, driver, problems, args.tests,
                               args.trains)
    finally:
        driver.quit()
    for problem in problems:
        print("FAILED:", problem)
    if problems:
        return 1
    print("every check passed" + ("" if fashion else " (no Fashion-MNIST samples: made sets only)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
