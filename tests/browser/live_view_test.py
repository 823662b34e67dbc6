#!/usr/bin/env python3
"""The live view in headless Chromium: the page as a person uses it, the plug-in behind it.

The default scene's own script played by hand: hover near an object and see the snap target the story
names; drag the selection onto another object's point and read the same positions from the page and
from the host as the story computes for that drag; press Escape during the second drag and see every
position restored; leave a screenshot for people to look at.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
WAIT = 20  # seconds a step may take on a slow machine before the test gives up


def story(program):
    """What the story tells of the default scene: the hover's snap target and the positions after each drag."""
    output = subprocess.run([program, "--png", ""], capture_output=True, text=True, check=True).stdout
    told = {"hover": re.search(r"snap target shown: (.*)", output).group(1), "drags": []}
    for line in output.splitlines():
        if line.startswith("drag "):
            told["drags"].append({})
        elif told["drags"] and line.startswith("  ") and line.count("(") == 2:
            name, rest = line.split(None, 1)
            after = re.findall(r"\(([^)]*)\)", rest)[1]
            told["drags"][-1][name] = [float(v) for v in after.split(",")]
    return told


def find_chromium():
    for candidate in (os.environ.get("MRV_CHROMIUM"), shutil.which("chromium"), shutil.which("chromium-browser")):
        if candidate:
            return candidate
    raise RuntimeError("no chromium on PATH; set MRV_CHROMIUM")


def find_driver():
    for candidate in (os.environ.get("MRV_CHROMEDRIVER"), shutil.which("chromedriver"), "/usr/lib/chromium/chromedriver"):
        if candidate and os.path.exists(candidate):
            return candidate
    raise RuntimeError("no chromedriver on PATH; set MRV_CHROMEDRIVER")


class LiveViewInTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen([ARGS.program, "serve", "--port", "0"], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
        cls.lines = []
        for line in cls.server.stdout:
            cls.lines.append(line)
            found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
            if found:
                cls.url = found.group(0)
                break
        else:
            cls.server.kill()
            raise RuntimeError("the server did not start:\n" + "".join(cls.lines))
        try:
            cls.start_browser()
        except Exception:
            cls.server.kill()
            raise

    @classmethod
    def start_browser(cls):
        cls.profile = tempfile.mkdtemp(prefix="mhost_chromium_")
        options = webdriver.ChromeOptions()
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1200,900", "--user-data-dir=" + cls.profile):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.binary_location = find_chromium()
        cls.browser = webdriver.Chrome(service=Service(find_driver()), options=options)
        cls.browser.get(cls.url)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)
        cls.server.send_signal(signal.SIGINT)
        out, err = cls.server.communicate(timeout=WAIT)
        cls.ending = "".join(cls.lines) + out
        assert cls.server.returncode == 0, cls.ending + err
        assert "0 blocks left, no leaks" in out, out

    def host(self):
        with urllib.request.urlopen(self.url + "api/state", timeout=WAIT) as answer:
            return json.load(answer)["state"]

    def wait(self, condition, what):
        WebDriverWait(self.browser, WAIT).until(lambda _: condition(), what)

    def page_positions(self):
        # In one go: the page replaces its rows whenever the host publishes.
        rows = self.browser.execute_script(
            "return [...document.querySelectorAll('#objects tbody tr')].map("
            "row => [row.dataset.name, [...row.cells].slice(1).map(cell => cell.textContent)]);")
        return {name: [float(v) for v in values] for name, values in rows}

    def at(self, x, y, chain=None):
        """Puts the pointer on a view point: the canvas shows the host's view scaled to its box, and
        WebDriver counts offsets from the canvas's centre in whole CSS pixels."""
        canvas = self.browser.find_element(By.ID, "view")
        view = self.host()["view"]
        k = canvas.size["width"] / view["width"]
        chain = chain or ActionChains(self.browser, duration=50)
        return chain.move_to_element_with_offset(canvas, round((x - view["width"] / 2) * k),
                                                 round((y - view["height"] / 2) * k))

    def unit_scale(self):
        """Widens or narrows the window until the canvas shows the view at its own size, so that whole
        CSS pixels are whole view pixels, as the story's points are."""
        for _ in range(4):
            width = self.browser.execute_script("return document.getElementById('view').clientWidth")
            if width == self.host()["view"]["width"]:
                return
            size = self.browser.get_window_size()
            self.browser.set_window_size(size["width"] + self.host()["view"]["width"] - width, size["height"])
        self.fail("the canvas does not come to the view's width")

    def drag(self, steps):
        """Presses at the first point and moves through the others, the button still down."""
        chain = self.at(*steps[0]).click_and_hold()
        for x, y in steps[1:]:
            chain = self.at(x, y, chain)
        return chain

    def positions_shown(self, positions):
        return self.page_positions() == {name: [round(v, 3) for v in p] for name, p in positions.items()}

    def host_positions(self):
        return {o["name"]: o["position"] for o in self.host()["objects"]}

    def test_hover_drag_and_escape_as_the_story_tells_them(self):
        with open(ARGS.scene) as file:
            scene = json.load(file)
        told = story(ARGS.program)
        self.wait(lambda: self.browser.find_elements(By.CSS_SELECTOR, "#objects tbody tr"), "the page shows the scene")
        self.unit_scale()

        self.at(*scene["hover"]).perform()
        self.wait(lambda: self.browser.find_element(By.ID, "snap").text == "snap target: " + told["hover"],
                  "the snap target under the pointer")

        released, cancelled = scene["drags"]
        self.drag(released["steps"]).release().perform()
        self.wait(lambda: self.host()["drag"]["ending"] == "released", "the drag ends")
        # A busy host lets a newer pointer position overtake one still waiting: the ends are what count.
        path = self.host()["drag"]["path"]
        self.assertEqual([path[0], path[-1]], [released["steps"][0], released["steps"][-1]])
        after = self.host_positions()
        for name, position in told["drags"][0].items():
            self.assertEqual([round(v, 3) for v in after[name]], position, name)
        self.wait(lambda: self.positions_shown(after), "the page shows the host's positions")
        self.browser.save_screenshot(ARGS.screenshot)

        self.drag(cancelled["steps"]).perform()
        self.wait(lambda: self.host()["drag"]["path"][-1] == cancelled["steps"][-1], "the second drag moves")
        self.assertNotEqual(self.host_positions(), after)
        ActionChains(self.browser).send_keys(Keys.ESCAPE).perform()
        ActionChains(self.browser).release().perform()
        self.wait(lambda: self.host()["drag"]["ending"] == "cancelled with Escape", "Escape ends the drag")
        self.assertEqual(self.host_positions(), after)
        self.wait(lambda: self.positions_shown(after), "the page shows every position restored")

        # The host's selection from the list: shift-click adds an object, a click selects it alone.
        selected = lambda: [o["name"] for o in self.host()["objects"] if o["selected"]]
        row = self.browser.find_element(By.CSS_SELECTOR, '#objects tr[data-name="Post"]')
        ActionChains(self.browser).key_down(Keys.SHIFT).click(row).key_up(Keys.SHIFT).perform()
        self.wait(lambda: selected() == ["Crate", "Lamp", "Barrel", "Post"], "shift-click adds Post")
        self.browser.find_element(By.CSS_SELECTOR, '#objects tr[data-name="Post"]').click()
        self.wait(lambda: selected() == ["Post"], "a click selects Post alone")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scene", required=True, help="the default scene, whose hover and drags the test plays")
    parser.add_argument("--screenshot", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
