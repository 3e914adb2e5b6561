// Glyphs: the small line drawings on the skin's buttons and icons, each made
// of a few lines, arcs and filled shapes on a 16 × 16 design grid.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

enum class Glyph {
    None,
    Cross,      // close, remove, failure
    Minus,      // minimise, remove files
    Plus,       // add files
    Square,     // maximise
    Bars,       // application menu, option panel
    Check,      // success, OK, checked box
    Arrow,      // convert
    Stop,       // cancel
    Gear,       // preferences
    Folder,     // open the folder
    PageArrow,  // the application: a document turned into another
    Globe,      // web site, languages
    Book,       // user manual
    Bubble,     // feedback
    Star,       // follow us
    Info,       // about
    Power,      // quit
    Refresh,    // update, converting
    Clock,      // waiting
    Trash,      // delete, clear all
    Dots,       // browse
    Link,       // address link
    Export,     // reveal the output
    Eye,        // preview
    Lock,       // password
    Chevron,    // drop-down
};

// Draws `glyph` in `ink` scaled into `box` (a square gives the designed
// proportions); antialiasing is the painter's.
void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& ink);
