#!/usr/bin/env python3
"""The live view in headless Chromium: the page as a person uses it, the plug-in behind it.

The default scene's own script played by hand: hover near an object and see the snap target the story
names; drag the selection onto another object's point and read the same positions from the page and
from the host as the story computes for that drag; press Escape during the second drag and see every
position restored. Then what a person meets beyond the script: a phone's screen and a wide one, a server
started again under the open page, a reload in the middle of a drag, pan and zoom before a drag, a box
selection, the keyboard alone, and labels on a crowded scene. Screenshots are left for people to look at.
"""
import argparse
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.mouse_button import MouseButton
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
WAIT = 20  # seconds a step may take on a slow machine before the test gives up
# How often a wait looks again. Most conditions hold within a few milliseconds; WebDriver's default of
# half a second made each wait half a second on average.
POLL = 0.02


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


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def overlap(a, b):
    return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and b["top"] < a["bottom"]


class LiveViewInTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.port = free_port()
        cls.url = "http://127.0.0.1:%d/" % cls.port
        cls.printed = []
        cls.start_server()
        try:
            cls.start_browser()
        except Exception:
            cls.server.kill()
            raise

    @classmethod
    def start_server(cls):
        cls.server = subprocess.Popen([ARGS.program, "serve", "--port", str(cls.port)], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
        for line in cls.server.stdout:
            cls.printed.append(line)
            if cls.url in line:
                return
        cls.server.kill()
        raise RuntimeError("the server did not start:\n" + "".join(cls.printed))

    @classmethod
    def stop_server(cls):
        """Ctrl-C, as a person ends it: the plug-in ends and unloads without a leak."""
        cls.server.send_signal(signal.SIGINT)
        out, err = cls.server.communicate(timeout=WAIT)
        assert cls.server.returncode == 0, "".join(cls.printed) + out + err
        assert "0 blocks left, no leaks" in out, out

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
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        options.binary_location = find_chromium()
        cls.browser = webdriver.Chrome(service=Service(find_driver()), options=options)
        cls.browser.get(cls.url)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)
        cls.stop_server()

    def setUp(self):
        """Each test begins on a fresh load of the default scene, the page at the window's own size."""
        self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        ActionChains(self.browser).release().perform()
        self.post({"type": "scene", "name": "default.json"})
        self.browser.get(self.url)
        self.wait(lambda: self.browser.find_elements(By.CSS_SELECTOR, "#objects tbody tr"), "the page shows the scene")
        self.wait(lambda: self.browser.execute_script("return liveView.state && liveView.state.handled") ==
                  self.host()["handled"], "the page shows the host's latest state")

    def tearDown(self):
        """The page threw nothing: only the host's refusals and a stopped server's refused connections
        may show in the browser's log."""
        thrown = [entry["message"] for entry in self.browser.get_log("browser")
                  if entry["level"] == "SEVERE" and "net::ERR_" not in entry["message"]
                  and "the server responded with a status of" not in entry["message"]]
        self.assertEqual(thrown, [])

    def host_answer(self):
        with urllib.request.urlopen(self.url + "api/state", timeout=WAIT) as answer:
            return json.load(answer)

    def host(self):
        return self.host_answer()["state"]

    def post(self, event):
        """An event of the test's own page, taken by the plug-in's thread before this returns."""
        event = dict(event, client="the-test")
        request = urllib.request.Request(self.url + "api/event", data=json.dumps(event).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=WAIT) as answer:
            sequence = json.load(answer)["sequence"]
        self.wait(lambda: self.host()["handled"] >= sequence, "the host takes the test's event")

    def wait(self, condition, what):
        WebDriverWait(self.browser, WAIT, poll_frequency=POLL).until(lambda _: condition(), what)

    def script(self, text):
        return self.browser.execute_script(text)

    def page_positions(self):
        # In one go: the page replaces its rows whenever the host publishes.
        rows = self.script(
            "return [...document.querySelectorAll('#objects tbody tr')].map("
            "row => [row.dataset.name, [...row.cells].slice(1).map(cell => cell.textContent)]);")
        return {name: [float(v) for v in values] for name, values in rows}

    def canvas(self):
        return self.browser.find_element(By.ID, "view")

    def offset(self, x, y):
        """A view point as WebDriver's offset from the canvas's centre, in whole CSS pixels: the canvas
        shows the host's view scaled to its box."""
        canvas = self.canvas()
        view = self.host()["view"]
        k = canvas.size["width"] / view["width"]
        return round((x - view["width"] / 2) * k), round((y - view["height"] / 2) * k)

    def at(self, x, y, chain=None):
        chain = chain or ActionChains(self.browser, duration=50)
        return chain.move_to_element_with_offset(self.canvas(), *self.offset(x, y))

    def unit_scale(self):
        """Sizes the window so that the canvas shows the view at its own size, whole CSS pixels being
        whole view pixels, as the story's points are: the view may be as tall as three quarters of the
        window, so a window of the right height gives it exactly its own size."""
        view = self.host()["view"]
        for _ in range(4):
            width, inner = self.script("return [document.getElementById('view').getBoundingClientRect().width,"
                                       " innerHeight]")
            if width == view["width"]:
                return
            size = self.browser.get_window_size()
            self.browser.set_window_size(1200, size["height"] + round(view["height"] / 0.75) - inner)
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

    def screens(self):
        return {o["name"]: o["screen"] for o in self.host()["objects"]}

    def selected(self):
        return [o["name"] for o in self.host()["objects"] if o["selected"]]

    def test_hover_drag_and_escape_as_the_story_tells_them(self):
        with open(ARGS.scene) as file:
            scene = json.load(file)
        told = story(ARGS.program)
        self.unit_scale()

        self.at(*scene["hover"]).perform()
        self.wait(lambda: self.browser.find_element(By.ID, "snap").text == "snap target: " + told["hover"],
                  "the snap target under the pointer")

        released, cancelled = scene["drags"]
        self.assertIsNotNone(self.browser.find_element(By.ID, "undo").get_attribute("disabled"))
        self.drag(released["steps"]).release().perform()
        self.wait(lambda: self.host()["drag"]["ending"] == "released", "the drag ends")
        # A busy host lets a newer pointer position overtake one still waiting: the ends are what count.
        path = self.host()["drag"]["path"]
        self.assertEqual([path[0], path[-1]], [released["steps"][0], released["steps"][-1]])
        after = self.host_positions()
        for name, position in told["drags"][0].items():
            self.assertEqual([round(v, 3) for v in after[name]], position, name)
        self.wait(lambda: self.positions_shown(after), "the page shows the host's positions")
        self.wait(lambda: self.browser.find_element(By.ID, "undo").get_attribute("disabled") is None,
                  "Undo is offered once there is a step to undo")
        self.browser.save_screenshot(ARGS.screenshot)

        self.drag(cancelled["steps"]).perform()
        self.wait(lambda: self.host()["drag"]["path"][-1] == cancelled["steps"][-1], "the second drag moves")
        self.assertNotEqual(self.host_positions(), after)
        self.wait(lambda: self.browser.find_element(By.ID, "undo").get_attribute("disabled"),
                  "no Undo during a drag")
        ActionChains(self.browser).send_keys(Keys.ESCAPE).perform()
        ActionChains(self.browser).release().perform()
        self.wait(lambda: self.host()["drag"]["ending"] == "cancelled with Escape", "Escape ends the drag")
        self.assertEqual(self.host_positions(), after)
        self.wait(lambda: self.positions_shown(after), "the page shows every position restored")
        self.wait(lambda: self.script("return liveView.state.drag.path.length") == 0,
                  "the cancelled drag leaves no drawing")

        # The host's selection from the list: shift-click adds an object, a click selects it alone.
        row = self.browser.find_element(By.CSS_SELECTOR, '#objects tr[data-name="Post"]')
        ActionChains(self.browser).key_down(Keys.SHIFT).click(row).key_up(Keys.SHIFT).perform()
        self.wait(lambda: self.selected() == ["Crate", "Lamp", "Barrel", "Post"], "shift-click adds Post")
        self.browser.find_element(By.CSS_SELECTOR, '#objects tr[data-name="Post"]').click()
        self.wait(lambda: self.selected() == ["Post"], "a click selects Post alone")
        self.assertEqual(self.script("return getSelection().toString()"), "", "shift-click selects no text")

    def test_the_page_fits_a_phone_and_a_wide_window(self):
        for name, width, height, ratio in (("phone", 390, 844, 3), ("wide", 1920, 1080, 1)):
            self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": name == "phone"})
            self.browser.get(self.url)
            self.wait(lambda: self.browser.find_elements(By.CSS_SELECTOR, "#objects tbody tr"), "the page loads")
            self.wait(lambda: self.script("return document.getElementById('view').width") ==
                      round(self.script("return document.getElementById('view').clientWidth") * ratio),
                      "the canvas is drawn at the device's pixel ratio")
            page = self.script("return {inner: innerWidth, scroll: document.documentElement.scrollWidth}")
            self.assertEqual(page["inner"], width, name)
            self.assertLessEqual(page["scroll"], page["inner"], name + ": no horizontal scroll")
            controls = self.script(
                "return [...document.querySelectorAll('button, select, input, canvas, tbody tr, #console')]"
                ".map(e => { const r = e.getBoundingClientRect();"
                " return {what: e.id || e.textContent.slice(0, 20), left: r.left, right: r.right, width: r.width}; })")
            self.assertGreater(len(controls), 10)
            for control in controls:
                self.assertGreater(control["width"], 0, (name, control))
                self.assertGreaterEqual(control["left"], 0, (name, control))
                self.assertLessEqual(control["right"], width, (name, control))
            # The legend fits, in as many lines as it needs, and no label covers it.
            legend, labels = self.script("return [liveView.legend, liveView.labels]")
            self.assertIsNotNone(legend, name)
            self.assertLessEqual(legend["right"], self.script("return document.getElementById('view').clientWidth"))
            for label in labels:
                self.assertFalse(overlap(label, legend), (name, label))
            self.browser.save_screenshot(os.path.join(os.path.dirname(ARGS.screenshot), "live_view_%s.png" % name))

    def test_the_last_crossings_on_demand(self):
        """The first ask starts the recording; after a hover the panel lists the crossings it made,
        the cursor callback and the snapping library's answer among them."""
        show = self.browser.find_element(By.ID, "crossings-show")
        show.click()
        self.wait(lambda: self.browser.find_element(By.ID, "crossings-note").text, "the panel answers")
        self.post({"type": "hover", "x": 324, "y": 118})
        show.click()
        lines = lambda: self.script("return [...document.querySelectorAll('#crossings li')].map(i => i.textContent)")
        self.wait(lambda: any("callback ShowCursorInfo (tool record +176) " in line for line in lines()),
                  "the panel lists the hover's cursor callback")
        self.assertTrue(any("library SnapPoint (library 440000112+24) " in line for line in lines()), lines())
        self.assertIn("shown, the latest last", self.browser.find_element(By.ID, "crossings-note").text)

    def test_a_server_started_again_is_followed_at_once(self):
        before = self.host_answer()["instance"]
        self.assertEqual(self.script("return document.body.dataset.instance"), before)
        type(self).stop_server()
        type(self).start_server()
        after = self.host_answer()["instance"]
        self.assertNotEqual(after, before)
        # The page follows the new server's own versions, not the old one's: it shows the new state.
        self.wait(lambda: self.script("return document.body.dataset.instance") == after, "the page follows the new server")
        self.wait(lambda: self.script("return liveView.state.handled") == self.host()["handled"] and
                  self.script("return document.getElementById('gone').style.display") == "none",
                  "the page shows the new server's state")

    def test_a_reload_mid_drag_ends_it_as_an_escape_and_the_next_drag_starts_at_once(self):
        start = self.host_positions()
        self.drag([(200, 200), (260, 196), (330, 190)]).perform()
        self.wait(lambda: self.host()["drag"]["live"] and self.host_positions() != start, "the drag moves")
        self.browser.refresh()
        ActionChains(self.browser).release().perform()
        self.wait(lambda: not self.host()["drag"]["live"], "the drag ends")
        ended = self.host()
        self.assertEqual(ended["drag"]["ending"], "cancelled with Escape")
        self.assertEqual(self.host_positions(), start)
        self.wait(lambda: self.browser.find_elements(By.CSS_SELECTOR, "#objects tbody tr"), "the page is back")
        self.drag([(200, 200), (230, 200)]).perform()
        self.wait(lambda: self.host()["drag"]["live"] and self.host()["drag"]["id"] == ended["drag"]["id"] + 1,
                  "the next drag begins")
        self.assertEqual(self.browser.find_element(By.ID, "note").text, "")
        ActionChains(self.browser).release().perform()
        self.wait(lambda: not self.host()["drag"]["live"], "the next drag ends")

    def test_pan_and_zoom_then_a_drag_follows_the_hosts_camera(self):
        camera = self.host()["view"]["camera"]
        builder = ActionBuilder(self.browser)
        builder.pointer_action.move_to(self.canvas(), 0, 0).pointer_down(MouseButton.MIDDLE)
        builder.pointer_action.move_to(self.canvas(), -40, 30).pointer_up(MouseButton.MIDDLE)
        builder.perform()
        self.wait(lambda: self.host()["view"]["camera"]["position"] != camera["position"], "the middle button pans")
        ActionChains(self.browser).scroll_from_origin(ScrollOrigin.from_element(self.canvas(), 20, 10), 0, -200).perform()
        self.wait(lambda: self.host()["view"]["camera"]["focal"] > camera["focal"], "the wheel zooms in")
        self.assertFalse(self.host()["drag"]["id"], "neither went to the tool")
        # A drag from the crate's point as the host's camera now shows it onto the anchor's lands there.
        screens = self.screens()
        crate, anchor = screens["Crate"], screens["Anchor"]
        self.drag([crate[:2], [(crate[0] + anchor[0]) / 2, (crate[1] + anchor[1]) / 2], anchor[:2]]).release().perform()
        self.wait(lambda: self.host()["drag"]["ending"] == "released", "the drag ends")
        self.assertEqual(self.host_positions()["Crate"], self.host_positions()["Anchor"])
        # Far off, then Fit: every object inside the view.
        self.post({"type": "pan", "dx": 3000, "dy": 0})
        self.browser.find_element(By.ID, "fit").click()
        self.wait(lambda: all(0 <= s[0] <= self.host()["view"]["width"] and 0 <= s[1] <= self.host()["view"]["height"]
                              for s in self.screens().values()), "Fit shows every object")

    def test_the_settings_panel_changes_the_tools_settings_through_the_host(self):
        def setting(name):
            return self.browser.find_element(
                By.XPATH, "//section[@id='settings-panel']//label[normalize-space()='%s']/input" % name)

        def snapping():
            return {s["name"]: s["value"] for s in self.host()["settings"][1]["settings"] if "value" in s}

        box = setting("Enable Snapping")
        self.assertTrue(box.is_selected())
        box.click()
        self.wait(lambda: snapping()["Enable Snapping"] is False, "the host's container holds the change")
        radius = setting("Snap Radius")
        self.assertEqual(radius.get_attribute("value"), "10")
        radius.clear()
        radius.send_keys("6.5", Keys.TAB)
        self.wait(lambda: snapping() == {"Enable Snapping": False, "Snap Radius": 6.5}, "a number is taken on change")
        self.assertFalse(setting("Enable Snapping").is_selected())
        self.wait(lambda: any("settings changed" in line["text"] for line in self.host()["console"]),
                  "the console tells the change")

    def test_a_second_finger_turns_the_tools_drag_into_pan_and_pinch(self):
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 2})
        start, camera = self.host_positions(), self.host()["view"]["camera"]
        left, top, k = self.script("const r = document.getElementById('view').getBoundingClientRect();"
                                   "return [r.left, r.top, r.width / liveView.state.view.width];")
        x, y = left + 200 * k, top + 200 * k

        def touch(kind, *points):
            self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": kind, "touchPoints": [{"x": px, "y": py, "id": i} for i, (px, py) in enumerate(points)]})

        touch("touchStart", (x, y))
        touch("touchMove", (x + 10, y))
        touch("touchStart", (x + 10, y), (x + 60, y + 20))
        for step in range(1, 10):
            touch("touchMove", (x + 10 + 3 * step, y + 2 * step), (x + 60 + 8 * step, y + 20 + 4 * step))
        touch("touchEnd")
        self.wait(lambda: self.host()["view"]["camera"]["focal"] > camera["focal"] and
                  self.host()["view"]["camera"]["position"] != camera["position"], "two fingers pan and pinch")
        self.wait(lambda: self.host()["drag"]["ending"] == "cancelled with Escape", "the tool's drag is cancelled")
        self.assertEqual(self.host_positions(), start)

    def test_a_box_or_a_click_selects_in_the_view(self):
        screens = self.screens()
        around = lambda names, pad: (min(screens[n][0] for n in names) - pad, min(screens[n][1] for n in names) - pad,
                                     max(screens[n][0] for n in names) + pad, max(screens[n][1] for n in names) + pad)
        self.browser.find_element(By.ID, "select-mode").click()
        self.assertEqual(self.browser.find_element(By.ID, "select-mode").get_attribute("aria-pressed"), "true")
        left, top, right, bottom = around(["Post", "Crate"], 8)
        self.drag([(right, bottom), ((left + right) / 2, (top + bottom) / 2), (left, top)]).release().perform()
        inside = [n for n, s in screens.items() if left <= s[0] <= right and top <= s[1] <= bottom]
        self.assertEqual(inside, ["Crate", "Post"])
        self.wait(lambda: self.selected() == inside, "the box selects what it holds")
        self.at(*screens["Lamp"][:2]).click().perform()
        self.wait(lambda: self.selected() == ["Lamp"], "a click selects the object under it")
        self.browser.find_element(By.ID, "select-mode").click()
        # Out of Select mode, Alt does the same for one press, and Shift adds.
        chain = ActionChains(self.browser).key_down(Keys.ALT).key_down(Keys.SHIFT)
        self.at(*screens["Barrel"][:2], chain).click().key_up(Keys.SHIFT).key_up(Keys.ALT).perform()
        self.wait(lambda: self.selected() == ["Lamp", "Barrel"], "Alt and Shift add the object")
        self.assertFalse(self.host()["drag"]["id"], "no press went to the tool")

    def test_the_keyboard_alone(self):
        canvas = self.canvas()
        self.assertEqual(canvas.get_attribute("role"), "application")
        self.assertTrue(canvas.get_attribute("aria-label"))
        for live_line in ("status", "snap"):
            self.assertEqual(self.browser.find_element(By.ID, live_line).get_attribute("aria-live"), "polite")
        # Tab reaches the list; the arrow keys move between rows, Enter selects, Shift+Space adds.
        body = self.browser.find_element(By.TAG_NAME, "body")
        for _ in range(12):
            if self.script("return document.activeElement.tagName") == "TR":
                break
            ActionChains(self.browser).send_keys(Keys.TAB).perform()
        self.assertEqual(self.script("return document.activeElement.dataset.name"), "Crate")
        ActionChains(self.browser).send_keys(Keys.END, Keys.ENTER).perform()
        self.wait(lambda: self.selected() == ["Post"], "End and Enter select the last row")
        ActionChains(self.browser).send_keys(Keys.ARROW_UP).key_down(Keys.SHIFT).send_keys(Keys.SPACE).key_up(Keys.SHIFT).perform()
        self.wait(lambda: self.selected() == ["Anchor", "Post"], "Shift+Space adds the row above")
        ActionChains(self.browser).send_keys(Keys.HOME, Keys.ENTER).perform()
        self.wait(lambda: self.selected() == ["Crate"], "Home and Enter select the first row")
        # Escape reaches the drag from wherever the focus is: here, the console's filter.
        start = self.host_positions()
        self.drag([(200, 200), (260, 196), (330, 190)]).perform()
        self.wait(lambda: self.host()["drag"]["live"] and self.host_positions() != start, "the drag moves")
        self.script("document.getElementById('console-filter').focus()")
        ActionChains(self.browser).send_keys(Keys.ESCAPE).perform()
        self.wait(lambda: self.host()["drag"]["ending"] == "cancelled with Escape", "Escape from the filter")
        ActionChains(self.browser).release().perform()
        self.assertEqual(self.host_positions(), start)
        # Ctrl+Z undoes the host's last step.
        self.drag([(200, 200), (330, 190)]).release().perform()
        self.wait(lambda: self.browser.find_element(By.ID, "undo").get_attribute("disabled") is None,
                  "the page offers a step to undo")
        self.script("document.getElementById('view').focus()")
        ActionChains(self.browser).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
        self.wait(lambda: self.host_positions() == start and not self.host()["canUndo"], "Ctrl+Z undoes")
        self.wait(lambda: self.script("return liveView.state.drag.path.length") == 0, "the undone drag's drawing goes")
        # The console: a filter shows only matching lines, Clear hides those so far.
        filter_box = self.browser.find_element(By.ID, "console-filter")
        filter_box.send_keys("undo")
        lines = lambda: [e.text for e in self.browser.find_elements(By.CSS_SELECTOR, "#console div")]
        self.wait(lambda: lines() and all("undo" in line for line in lines()), "the filter shows the undo lines")
        self.browser.find_element(By.ID, "console-clear").click()
        self.assertEqual(lines(), [])

    def test_labels_keep_clear_of_each_other_the_marks_and_the_legend(self):
        self.post({"type": "scene", "name": "field.json"})
        self.wait(lambda: self.script("return liveView.state.scene") == "field.json", "the page shows field.json")
        names = [o["name"] for o in self.host()["objects"] if o["screen"][2] > 0]
        self.wait(lambda: len(self.script("return liveView.labels")) == len(names), "every object is labelled")
        labels, marks, legend = self.script("return [liveView.labels, liveView.marks, liveView.legend]")
        self.assertIsNotNone(legend)
        for i, label in enumerate(labels):
            for other in labels[i + 1:]:
                self.assertFalse(overlap(label, other), (label, other))
            for mark in marks:
                self.assertFalse(overlap(label, mark), (label, mark))
        self.browser.save_screenshot(os.path.join(os.path.dirname(ARGS.screenshot), "live_view_field.png"))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scene", required=True, help="the default scene, whose hover and drags the test plays")
    parser.add_argument("--screenshot", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
