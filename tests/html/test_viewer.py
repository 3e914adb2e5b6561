#!/usr/bin/env python3
"""Browser tests of the HTML viewer on hand-written index pages.

The viewer folder comes from $QD_HTML_VIEWER_DIR and the fixtures from
$QD_TEST_DATA_DIR/html-viewer. Exits with 77 (skipped) without Chromium.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import viewer_probe

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
VIEWER_DIR = os.environ.get(
    "QD_HTML_VIEWER_DIR", os.path.join(HERE, "..", "..", "resources", "QdPDF2HTML.bundle"))
DATA_DIR = os.path.join(os.environ.get("QD_TEST_DATA_DIR", os.path.join(HERE, "..", "data")), "html-viewer")
TWO_PAGES = os.path.join(DATA_DIR, "two-pages", "index.html")
NO_PAGES = os.path.join(DATA_DIR, "no-pages", "index.html")
OPERATIONS = [
    "togglePagePreview", "zoomOut", "resetZoom", "zoomIn",
    "decreaseFontSize", "resetFontSize", "increaseFontSize", "scrollPDFToPreviewPageSelected",
]


def probe(index_html, transform=None, query=""):
    return viewer_probe.run_probe(index_html, VIEWER_DIR, transform=transform, query=query)


def to_text_flow(page):
    return page.replace("exact-page-layout", "text-flow-layout")


def words_of(result, page_index):
    return {word["text"]: word for word in result["pages"][page_index]["words"]}


class ExactLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.result = probe(TWO_PAGES)

    def test_loads_without_script_errors_and_offers_every_operation(self):
        self.assertEqual(self.result["errors"], [])
        self.assertEqual(self.result["operations"], OPERATIONS)

    def test_every_page_has_its_div_and_a_loaded_thumbnail(self):
        self.assertEqual([page["id"] for page in self.result["pages"]], ["qd-pdf-page-1", "qd-pdf-page-2"])
        self.assertEqual([(t["page"], t["loaded"]) for t in self.result["thumbnails"]], [(1, True), (2, True)])

    def test_pages_show_one_css_pixel_per_point(self):
        self.assertEqual(self.result["pageSizes"], [{"width": 612, "height": 792}, {"width": 842, "height": 595}])

    def test_placed_elements_take_their_place_from_the_page(self):
        self.assertEqual(self.result["misplaced"], [])
        # (page, word, left, top in points, in a text box or path) as the
        # fixture places them.
        placed = [
            (0, "Flowing", 72, 72, False),  # flows inside the page margins
            (0, "Placed", 100, 200, True),  # text box
            (0, "Curved", 300, 500, True),  # text path
            (0, "Cell", 100, 700, False),  # table container
            (1, "Second", 500, 400, True),  # text box of the second page
        ]
        for page, text, left, top, in_box in placed:
            with self.subTest(word=text):
                word = words_of(self.result, page)[text]
                self.assertAlmostEqual(word["x"], left, delta=2)
                self.assertAlmostEqual(word["y"], top, delta=2)
                self.assertIs(word["inBox"], in_box)

    def test_zoom_steps_by_a_quarter_within_bounds_and_resets(self):
        zoom = self.result["zoom"]
        self.assertEqual(zoom["reset"], 612)
        self.assertAlmostEqual(zoom["in"], 612 * 1.25, delta=0.5)
        self.assertEqual(zoom["resetAgain"], 612)
        self.assertAlmostEqual(zoom["max"], 612 * 4, delta=0.5)
        self.assertAlmostEqual(zoom["min"], 612 * 0.25, delta=0.5)

    def test_font_size_buttons_zoom_the_page(self):
        font_size = self.result["fontSize"]
        self.assertGreater(font_size["increased"]["pageWidth"], font_size["reset"]["pageWidth"])
        self.assertLess(font_size["decreased"]["pageWidth"], font_size["reset"]["pageWidth"])
        self.assertEqual(font_size["resetAgain"], font_size["reset"])

    def test_panel_toggles_between_hidden_and_shown(self):
        panel = self.result["panel"]
        self.assertEqual(panel["initial"], {"hidden": True, "shown": False})
        self.assertEqual(panel["toggled"], {"hidden": False, "shown": True})
        self.assertEqual(panel["toggledBack"], {"hidden": True, "shown": False})

    def test_choosing_a_thumbnail_scrolls_to_its_page_and_marks_it(self):
        scroll = self.result["scroll"]
        self.assertGreater(scroll["scrollY"], 0)
        if not scroll["atBottom"]:
            self.assertAlmostEqual(scroll["pageTop"], scroll["navbarHeight"], delta=1)
        self.assertEqual([t["selected"] for t in scroll["thumbnails"]], [False, True])
        self.assertEqual([t["selected"] for t in scroll["thumbnailsLater"]], [False, True])

    def test_colour_scheme_swaps_icons_and_colours_and_back(self):
        scheme = self.result["scheme"]
        initial, toggled = scheme["initial"], scheme["toggled"]
        self.assertEqual({initial["lightIcon"], initial["darkIcon"]}, {"none", "block"})
        self.assertEqual((toggled["lightIcon"], toggled["darkIcon"]), (initial["darkIcon"], initial["lightIcon"]))
        for key in ("stroke", "fill", "background", "pageFilter"):
            with self.subTest(key=key):
                self.assertNotEqual(toggled[key], initial[key])
        self.assertEqual(scheme["toggledBack"], initial)

    def test_print_style_holds_the_largest_page_size(self):
        self.assertEqual(self.result["printStyle"], "@page { size: 842pt 792pt; margin: 0 }")


class TextFlowLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.result = probe(TWO_PAGES, transform=to_text_flow)

    def test_loads_without_script_errors(self):
        self.assertEqual(self.result["errors"], [])

    def test_text_boxes_and_paths_are_hidden_and_flowing_text_shown(self):
        first_page = words_of(self.result, 0)
        self.assertIn("Flowing", first_page)
        self.assertNotIn("Placed", first_page)
        self.assertNotIn("Curved", first_page)

    def test_font_size_buttons_scale_the_text_not_the_page(self):
        font_size = self.result["fontSize"]
        self.assertGreater(font_size["increased"]["height"], font_size["reset"]["height"])
        self.assertLess(font_size["decreased"]["height"], font_size["reset"]["height"])
        self.assertEqual(font_size["increased"]["pageWidth"], font_size["reset"]["pageWidth"])


class WithoutPagesTest(unittest.TestCase):
    def test_no_pages_zero_sizes_and_no_bar_raise_no_script_error(self):
        result = probe(NO_PAGES)
        self.assertEqual(result["errors"], [])
        self.assertEqual(result["pages"], [])
        self.assertEqual(result["operations"], OPERATIONS)
        self.assertEqual(result["printStyle"], "@page { size: auto; margin: 0 }")


class HostileFontNameTest(unittest.TestCase):
    """A font name from a PDF, written as the converter writes it (a CSS
    string with \\ and ' escaped), stays one family: its quote, semicolons
    and url(...) add no declaration, so nothing is fetched."""

    FAMILY = "font-family: 'Evil\\'; background: url(http://x/y.png); x:\\'';"
    CHECK = """<script>
      (function () {
        var span = document.querySelector('.qd-pdf-page span');
        var style = window.getComputedStyle(span);
        if (style.backgroundImage !== 'none') window.qdProbeErrors.push('background ' + style.backgroundImage);
        if (!/^"Evil'; background: url\\(http:\\/\\/x\\/y\\.png\\); x:'"$/.test(style.fontFamily))
          window.qdProbeErrors.push('font-family ' + style.fontFamily);
      })();
    </script></body>"""

    def test_family_stays_one_string_and_adds_no_background(self):
        def hostile(page):
            page = page.replace("font-family: 'Liberation Serif';", self.FAMILY, 1)
            return page.replace("</body>", self.CHECK, 1)

        result = probe(TWO_PAGES, transform=hostile)
        self.assertEqual(result["errors"], [])
        self.assertIn("Flowing", words_of(result, 0))


class ExamplePageTest(unittest.TestCase):
    """example.html travels into every package alone, so it carries the viewer inline."""

    @classmethod
    def setUpClass(cls):
        cls.path = os.path.join(VIEWER_DIR, "example.html")
        with open(cls.path, encoding="utf-8") as source:
            cls.page = source.read()

    def test_refers_to_no_other_file(self):
        references = re.findall(r'(?:src|href)\s*=\s*"([^"]*)"|url\(\s*[\'"]?([^\'")]*)', self.page)
        others = [ref for pair in references for ref in pair if ref and not ref.startswith(("data:", "#"))]
        self.assertEqual(others, [])

    def test_inlines_the_current_viewer_files(self):
        for name in viewer_probe.VIEWER_FILES:
            with self.subTest(file=name), open(os.path.join(VIEWER_DIR, name), encoding="utf-8") as source:
                self.assertTrue(source.read().rstrip("\n") in self.page, "example.html lacks the current " + name)

    def test_shows_its_pages_without_script_errors(self):
        result = viewer_probe.run_probe(self.path)
        self.assertEqual(result["errors"], [])
        self.assertEqual(result["operations"], OPERATIONS)
        self.assertEqual(len(result["pages"]), len(result["thumbnails"]))
        self.assertTrue(all(page["words"] for page in result["pages"]))
        self.assertEqual(result["misplaced"], [])


class ScreenshotTest(unittest.TestCase):
    def test_shot_pins_the_page_alone_at_the_origin(self):
        result = probe(TWO_PAGES, query="?shot=2")
        self.assertEqual(result["errors"], [])
        self.assertFalse(result["navbarShown"])
        self.assertEqual(result["pages"], [
            {"id": "qd-pdf-page-1", "shown": False, "box": None},
            {"id": "qd-pdf-page-2", "shown": True, "box": {"x": 0, "y": 0, "width": 842, "height": 595}},
        ])

    def test_screenshot_has_the_page_size_in_points(self):
        with tempfile.TemporaryDirectory(prefix="qd-viewer-shot-") as work:
            png = os.path.join(work, "page-2.png")
            viewer_probe.screenshot(TWO_PAGES, 2, png, VIEWER_DIR)
            with open(png, "rb") as source:
                header = source.read(24)
        self.assertEqual(struct.unpack(">II", header[16:24]), (842, 595))


class PrintTest(unittest.TestCase):
    def test_printing_gives_one_sheet_per_page_at_one_point_per_point(self):
        mutool = shutil.which("mutool")
        if not mutool:
            self.skipTest("mutool not found")
        with tempfile.TemporaryDirectory(prefix="qd-viewer-print-") as work:
            printed = os.path.join(work, "printed.pdf")
            viewer_probe.print_to_pdf(TWO_PAGES, printed, VIEWER_DIR)
            text = subprocess.run([mutool, "draw", "-F", "stext", "-o", "-", printed],
                                  capture_output=True, text=True, check=True).stdout
        sheets = re.findall(r'<page id="[^"]*" width="([\d.]+)" height="([\d.]+)"', text)
        self.assertEqual([(round(float(w)), round(float(h))) for w, h in sheets], [(842, 792), (842, 792)])
        # Left edges of the lines in points: the text boxes at 100 and 500 points.
        lefts = [float(x) for x in re.findall(r'<line bbox="([\d.]+) ', text)]
        self.assertTrue(any(abs(left - 100) < 1.5 for left in lefts), lefts)
        self.assertTrue(any(abs(left - 500) < 1.5 for left in lefts), lefts)


if __name__ == "__main__":
    if not viewer_probe.find_chromium():
        print("chromium not found: browser tests skipped")
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)
