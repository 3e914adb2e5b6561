// Put last in the body of the page under test. After loading it measures the
// viewer, drives its operations and writes the results as JSON into
// a pre element of id qd-probe, which the driver reads from the dumped DOM.
// With ?shot=N in the address it instead pins page N at the window's origin
// at resetZoom, alone and without bar or panel, for a screenshot, and reports
// where each page and the bar are.
(function () {
  'use strict';

  var OPERATIONS = [
    'togglePagePreview', 'zoomOut', 'resetZoom', 'zoomIn',
    'decreaseFontSize', 'resetFontSize', 'increaseFontSize',
    'scrollPDFToPreviewPageSelected'
  ];
  var PLACED_SELECTOR = '.image, .shape, .textbox, .textpath, .table-container';
  // Text drawn in these the text flow hides (text boxes) or drops (text paths).
  var BOX_SELECTOR = '.textbox, .textpath';

  function round(value) {
    return Math.round(value * 100) / 100;
  }

  function box(rect, origin) {
    return {
      x: round(rect.left - origin.left),
      y: round(rect.top - origin.top),
      width: round(rect.width),
      height: round(rect.height)
    };
  }

  // Runs one step of the drive; an exception is recorded as a script error.
  function attempt(name, step) {
    try {
      return step();
    } catch (error) {
      window.qdProbeErrors.push(name + ': ' + String(error && error.stack || error));
      return null;
    }
  }

  function call(operation, argument) {
    return attempt(operation, function () {
      window.pdfViewer[operation](argument);
    });
  }

  function pages() {
    return Array.prototype.slice.call(document.querySelectorAll('.qd-pdf-page'));
  }

  function pageSizes() {
    return pages().map(function (page) {
      var rect = page.getBoundingClientRect();
      return { width: round(rect.width), height: round(rect.height) };
    });
  }

  function firstPageWidth() {
    var sizes = pageSizes();
    return sizes.length ? sizes[0].width : null;
  }

  function isVisible(element) {
    var style = window.getComputedStyle(element);
    return style.visibility !== 'hidden' && style.display !== 'none' && element.getClientRects().length > 0;
  }

  // Whether `next` goes on the line of `word`, touching it on its right: a
  // subscript or a run in another font that continues the word.
  function continuesWord(word, next) {
    var smaller = Math.min(word.height, next.height);
    var overlap = Math.min(word.y + word.height, next.y + next.height) - Math.max(word.y, next.y);
    var gap = next.x - (word.x + word.width);
    return overlap >= smaller / 2 && gap >= -smaller / 2 && gap <= smaller / 5;
  }

  function join(word, next) {
    var right = Math.max(word.x + word.width, next.x + next.width);
    var bottom = Math.max(word.y + word.height, next.y + next.height);
    word.x = Math.min(word.x, next.x);
    word.y = Math.min(word.y, next.y);
    word.width = round(right - word.x);
    word.height = round(bottom - word.y);
    word.text += next.text;
  }

  // Every word drawn on a page, with its box from the page's top-left corner
  // and whether it is inside a text box or text path (inBox).
  // A word split over elements (a letter with a subscript, a change of
  // font) is one word, as a reader sees it: a piece that starts its text
  // node joins the piece that ended the one before when they touch on a line.
  function wordsOf(page) {
    var origin = page.getBoundingClientRect();
    var walker = document.createTreeWalker(page, NodeFilter.SHOW_TEXT);
    var words = [];
    var open = null;
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.parentElement || window.getComputedStyle(node.parentElement).visibility === 'hidden') {
        continue;
      }
      var inBox = !!node.parentElement.closest(BOX_SELECTOR);
      var pattern = /\S+/g;
      var match;
      while ((match = pattern.exec(node.data)) !== null) {
        var end = match.index + match[0].length;
        var range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, end);
        var rect = range.getBoundingClientRect();
        if (rect.width > 0 && rect.height > 0) {
          var word = box(rect, origin);
          word.text = match[0];
          word.inBox = inBox;
          if (open && match.index === 0 && continuesWord(open, word)) {
            join(open, word);
          } else {
            words.push(word);
            open = word;
          }
        }
        if (end !== node.data.length) open = null;
      }
      if (/\s$/.test(node.data)) open = null;
    }
    return words;
  }

  function nearestPositionedAncestor(element) {
    for (var parent = element.parentElement; parent; parent = parent.parentElement) {
      if (window.getComputedStyle(parent).position !== 'static') {
        return parent;
      }
    }
    return null;
  }

  // Placed elements whose left and top are not taken from their page.
  function misplacedElements() {
    if (!document.querySelector('.exact-page-layout')) {
      return [];
    }
    var misplaced = [];
    document.querySelectorAll(PLACED_SELECTOR).forEach(function (element) {
      var anchor = nearestPositionedAncestor(element);
      var style = window.getComputedStyle(element);
      if (style.position !== 'absolute' || !anchor || !anchor.classList.contains('qd-pdf-page')) {
        misplaced.push(element.className + ' (' + style.position + ')');
      }
    });
    return misplaced;
  }

  function displayOf(id) {
    var element = document.getElementById(id);
    return element ? window.getComputedStyle(element).display : null;
  }

  function panelState() {
    var panel = document.getElementById('qd-pdf-panel');
    return panel ? { hidden: panel.classList.contains('hidden'), shown: isVisible(panel) } : null;
  }

  function schemeState() {
    var root = window.getComputedStyle(document.documentElement);
    var page = document.querySelector('.qd-pdf-page');
    return {
      lightIcon: displayOf('qd-pdf-color-scheme-light'),
      darkIcon: displayOf('qd-pdf-color-scheme-dark'),
      stroke: root.getPropertyValue('--color-svg-stroke').trim(),
      fill: root.getPropertyValue('--color-svg-fill').trim(),
      background: window.getComputedStyle(document.body).backgroundColor,
      pageFilter: page ? window.getComputedStyle(page).filter : null
    };
  }

  function thumbnails() {
    var items = document.querySelectorAll('.qd-pdf-panel-content-item-thumbnail');
    return Array.prototype.map.call(items, function (item) {
      var image = item.querySelector('img');
      return {
        page: parseInt(item.getAttribute('data-page-number'), 10),
        loaded: !!image && image.complete && image.naturalWidth > 0,
        selected: item.classList.contains('selected')
      };
    });
  }

  function drive() {
    var result = {};
    result.operations = OPERATIONS.filter(function (name) {
      return window.pdfViewer && typeof window.pdfViewer[name] === 'function';
    });
    result.printStyle = attempt('print style', function () {
      var style = document.getElementById('qd-pdf-css-style-print');
      return style ? style.textContent.trim() : null;
    });
    result.pages = pages().map(function (page) {
      return {
        id: page.id,
        qdWidth: parseFloat(page.getAttribute('qd-pdf-width')),
        qdHeight: parseFloat(page.getAttribute('qd-pdf-height')),
        words: wordsOf(page)
      };
    });
    result.pageSizes = pageSizes();
    result.thumbnails = thumbnails();
    result.misplaced = misplacedElements();

    if (!window.pdfViewer) {
      return result;
    }
    var zoom = {};
    call('resetZoom');
    zoom.reset = firstPageWidth();
    call('zoomIn');
    zoom.in = firstPageWidth();
    call('resetZoom');
    zoom.resetAgain = firstPageWidth();
    for (var i = 0; i < 20; i++) {
      call('zoomIn');
    }
    zoom.max = firstPageWidth();
    for (i = 0; i < 40; i++) {
      call('zoomOut');
    }
    zoom.min = firstPageWidth();
    call('resetZoom');
    result.zoom = zoom;

    var fontSize = {};
    var firstWord = function () {
      var page = document.querySelector('.qd-pdf-page');
      var words = page ? wordsOf(page) : [];
      return words.length ? { height: words[0].height, pageWidth: firstPageWidth() } : null;
    };
    fontSize.reset = firstWord();
    call('increaseFontSize');
    fontSize.increased = firstWord();
    call('decreaseFontSize');
    call('decreaseFontSize');
    fontSize.decreased = firstWord();
    call('resetFontSize');
    fontSize.resetAgain = firstWord();
    result.fontSize = fontSize;

    result.panel = { initial: panelState() };
    call('togglePagePreview');
    result.panel.toggled = panelState();
    call('togglePagePreview');
    result.panel.toggledBack = panelState();

    var scheme = { initial: schemeState() };
    var button = document.getElementById('qd-pdf-color-scheme');
    attempt('scheme', function () {
      if (button) {
        button.click();
      }
    });
    scheme.toggled = schemeState();
    attempt('scheme', function () {
      if (button) {
        button.click();
      }
    });
    scheme.toggledBack = schemeState();
    result.scheme = scheme;

    var lastPage = pages().pop();
    var lastId = lastPage ? lastPage.id : 'qd-pdf-page-1';
    call('scrollPDFToPreviewPageSelected', lastId);
    result.scroll = {
      pageId: lastId,
      scrollY: window.scrollY,
      atBottom: window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1,
      pageTop: lastPage ? round(lastPage.getBoundingClientRect().top) : null,
      navbarHeight: attempt('navbar', function () {
        var navbar = document.getElementById('qd-pdf-navbar');
        return navbar ? round(navbar.getBoundingClientRect().height) : 0;
      }),
      thumbnails: thumbnails()
    };
    call('scrollPDFToPreviewPageSelected', 'qd-pdf-page-999999');
    return result;
  }

  // The viewer reacts to scrolling a frame later: the marks it leaves then.
  function thumbnailsAfterScrolling(result, done) {
    window.setTimeout(function () {
      if (result.scroll) {
        result.scroll.thumbnailsLater = attempt('thumbnails', thumbnails);
      }
      done();
    }, 250);
  }

  function hide(element) {
    if (element) {
      element.style.setProperty('display', 'none', 'important');
    }
  }

  function pinPage(pageNumber) {
    var id = 'qd-pdf-page-' + pageNumber;
    call('resetZoom');
    hide(document.getElementById('qd-pdf-navbar'));
    hide(document.getElementById('qd-pdf-panel'));
    pages().forEach(function (page) {
      if (page.id !== id) {
        hide(page);
      }
    });
    var pinned = document.getElementById(id);
    var chrome = [document.documentElement, document.body, document.getElementById('qd-pdf-viewer'),
      document.getElementById('qd-pdf-container'), document.getElementById('qd-pdf-content'), pinned];
    chrome.forEach(function (element) {
      if (element) {
        element.style.setProperty('margin', '0', 'important');
        element.style.setProperty('padding', '0', 'important');
        element.style.setProperty('box-shadow', 'none', 'important');
        element.style.setProperty('background', '#ffffff', 'important');
      }
    });
    window.scrollTo(0, 0);
    var origin = { left: 0, top: 0 };
    return {
      shot: pageNumber,
      pages: pages().map(function (page) {
        var shown = isVisible(page);
        return { id: page.id, shown: shown, box: shown ? box(page.getBoundingClientRect(), origin) : null };
      }),
      navbarShown: !!document.getElementById('qd-pdf-navbar') && isVisible(document.getElementById('qd-pdf-navbar'))
    };
  }

  function write(result, hidden) {
    result.errors = window.qdProbeErrors.slice();
    var output = document.createElement('pre');
    output.id = 'qd-probe';
    output.textContent = JSON.stringify(result);
    if (hidden) {
      output.style.display = 'none';
    }
    document.body.appendChild(output);
  }

  function report() {
    var shot = /[?&]shot=(\d+)/.exec(window.location.search);
    if (shot) {
      write(attempt('probe', function () {
        return pinPage(parseInt(shot[1], 10));
      }) || {}, true);
      return;
    }
    var result = attempt('probe', drive) || {};
    thumbnailsAfterScrolling(result, function () {
      write(result, false);
    });
  }

  window.addEventListener('load', function () {
    window.setTimeout(report, 0);
  });
})();
