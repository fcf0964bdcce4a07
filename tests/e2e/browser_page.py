"""The demo's browser page in headless Chromium: choosing a figure shows
the sources --explain gives for it, a source grows its own sources in
place, the page reads with scripts off, and it asks for nothing outside
itself. A screenshot of the Main form is kept as browser_main_form.png in
the artefact folder.

    browser_page.py ORVEK_BINARY DEMO_FOLDER ARTEFACT_FOLDER
"""

import json
import os
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

orvek, demo, artefacts = sys.argv[1:4]
failures = []


def fail(text):
    print("FAIL: " + text)
    failures.append(text)


def run(*args):
    done = subprocess.run([orvek, *args, "--register=TELMIR.REG", "TELMIR.TAX"], cwd=demo, capture_output=True)
    return done.stdout.decode("utf-8")


def flat(node, key):
    """Lines of a node's subtree below it, in reading order."""
    out = []
    for child in node.get(key, []):
        out.append(child["line"])
        out.extend(flat(child, key))
    return out


page = os.path.join(demo, "return.html")
with open(page, "w", encoding="utf-8") as f:
    f.write(run("--export=html"))
tax = json.loads(run("--explain=Main.TAX", "--depth=1", "--format=json"))
married = json.loads(run("--explain=Main.MARRIED", "--depth=1", "--format=json"))


def browser(scripts):
    options = webdriver.ChromeOptions()
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1280,1600",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="orvek-chromium-")):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    if not scripts:
        options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    driver_path = os.environ.get("CHROMEDRIVER", "/usr/bin/chromedriver")
    return webdriver.Chrome(service=Service(driver_path), options=options)


driver = browser(True)
try:
    driver.get("file://" + page)
    # Nothing outside the page: no element loads from anywhere.
    outside = driver.execute_script(
        "return [...document.querySelectorAll('[src],link[href],script[src]')].map(e => e.src || e.href);")
    if outside:
        fail("the page loads other files: %r" % outside)
    fig = driver.find_element(By.CSS_SELECTOR, 'a.fig[title="Main.TAX"]')
    fig.click()
    panel = driver.find_element(By.ID, "panel")
    if not panel.is_displayed():
        fail("choosing Main.TAX shows no panel")
    summary = driver.find_element(By.CSS_SELECTOR, "#panel-body p.summary .line").text
    if summary != tax["comes_from"]["line"]:
        fail("the panel says %r, --explain %r" % (summary, tax["comes_from"]["line"]))
    trees = driver.find_elements(By.CSS_SELECTOR, "#panel-body > section > ul.tree")
    shown = [e.get_attribute("textContent") for e in trees[0].find_elements(By.CSS_SELECTOR, "span.line")]
    if shown != flat(tax["comes_from"], "sources"):
        fail("the sources shown %r are not --explain's %r" % (shown, flat(tax["comes_from"], "sources")))
    into = [e.get_attribute("textContent") for e in trees[1].find_elements(By.CSS_SELECTOR, "span.line")]
    if into != flat(tax["goes_into"], "dependents"):
        fail("what it goes into %r is not --explain's %r" % (into, flat(tax["goes_into"], "dependents")))
    # A source grows its own sources in place.
    source = trees[0].find_element(By.CSS_SELECTOR, 'li[data-why] > a.src > span.line')
    item = source.find_element(By.XPATH, "../..")
    if not source.text.startswith("Main.MARRIED"):
        fail("the first cell source is %r, not Main.MARRIED" % source.text)
    item.find_element(By.CSS_SELECTOR, "button.grow").click()
    grown = [e.get_attribute("textContent") for e in item.find_elements(By.CSS_SELECTOR, "ul.grown span.line")]
    if grown != flat(married["comes_from"], "sources"):
        fail("Main.MARRIED grew %r, --explain says %r" % (grown, flat(married["comes_from"], "sources")))
    # Each source links to its own form line.
    link = item.find_element(By.CSS_SELECTOR, "a.src").get_attribute("href")
    target = link.split("#", 1)[1]
    if driver.find_element(By.ID, target).get_attribute("title") != "Main.MARRIED":
        fail("the source's link %s is not Main.MARRIED's line" % link)
    driver.find_element(By.CSS_SELECTOR, "#panel button.close").click()
    driver.find_element(By.ID, "f3").screenshot(os.path.join(artefacts, "browser_main_form.png"))
finally:
    driver.quit()

# Scripts off: the figure's link leads to its explanation, shown in the page.
driver = browser(False)
try:
    driver.get("file://" + page)
    fig = driver.find_element(By.CSS_SELECTOR, 'a.fig[title="Main.TAX"]')
    fig.click()
    why = driver.find_element(By.ID, fig.get_attribute("href").split("#", 1)[1])
    if not why.is_displayed():
        fail("without scripts the explanation of Main.TAX is hidden")
    lines = [e.text for e in why.find_elements(By.CSS_SELECTOR, "ul.tree")[0].find_elements(By.CSS_SELECTOR, "span.line")]
    if lines != flat(tax["comes_from"], "sources"):
        fail("without scripts the sources read %r" % lines)
finally:
    driver.quit()

sys.exit(1 if failures else 0)
