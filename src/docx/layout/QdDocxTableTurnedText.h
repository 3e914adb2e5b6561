// Text turned a quarter turn, or set in vertical writing, inside a table:
// the page parser makes a text box of it, and a cell that holds such a box
// takes its paragraphs, with its lines running down or up the cell as they
// run on the page.
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"

class QdArray;
class QdDocxRunTextBox;
class QdHTMLFileWriter;
class QdTextFileWriter;
class QdXMLFileWriter;

// How the lines of a cell run (the cell properties' textDirection).
enum QdCellTextDirection : int32_t { kCellTextAcross = 0, kCellTextDown = 1, kCellTextUp = 2 };

// A box of the page parser's turned text: turned by 90 or 270 degrees or
// set in vertical writing, and not drawn from an annotation.
bool isTurnedTextBox(const QdDocxRunTextBox* box);
// Where the box's text lies on the page.
QdRect turnedTextFrame(const QdDocxRunTextBox* box);
// Down for text turned clockwise and for vertical writing, up for text
// turned the other way.
int32_t cellTextDirectionOf(const QdDocxRunTextBox* box);

// The paragraphs of the boxes, as the cell's content.
void writeTurnedTextDocx(const QdArray* boxes, QdXMLFileWriter* writer);
void writeTurnedTextText(const QdArray* boxes, QdTextFileWriter* writer);
void writeTurnedTextHTML(const QdArray* boxes, QdHTMLFileWriter* writer);
