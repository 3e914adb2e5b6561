// The skin's image folder: every picture the user interface loads from
// Resources.bundle/Images, with its size at scale 1.0 and how it is drawn.
#pragma once

#include <QColor>
#include <QSize>
#include <string>
#include <vector>

#include "Glyphs.h"

// The kinds of picture; SkinPainter draws each.
enum class Picture {
    Button,     // rounded face in `colour` with `glyph`
    Round,      // disc in `colour` with `glyph`
    CheckBox,   // square box, checked in its "down" state
    Radio,      // round box, checked in its "down" state
    Document,   // page with a band in `colour`
    Spinner,    // disc with an arc in `colour` turned by the frame number (the name, 1 to 6)
    Frame,      // nine-part fill of `colour` with a one-pixel border in `edge`
    MenuStrip,  // nine-part fill of `colour` with a divider in `edge` at the right
    Separator,  // nine-part band of `colour` with a line in `edge` across its middle row
    Shadow,     // alpha gradient away from the window; the name gives the side
    Backdrop,   // password prompt background
};

struct ImageSet {
    std::string folder;              // below Images, "/"-separated
    std::vector<std::string> names;  // file names without ".png"; states of a button set
    QSize size;                      // pixels at scale 1.0
    Picture picture;
    Glyph glyph = Glyph::None;
    QColor colour = {};
    QColor edge = {};
};

const std::vector<ImageSet>& skinImageSets();
