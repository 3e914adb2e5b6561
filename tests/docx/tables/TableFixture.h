// Table tests describe the page they work on in a small text format, one
// path or text run per line, so that a test reads like the page:
//
//   page 612 792
//   # a 2 x 1 table: a box split once
//   path re 72 100 200 40 S w=0.5
//   path m 172 100 l 172 140 S
//   text "Name" 80 110 40 12
//   text "Value" 180 110 40 12 z=9
//
// A path line holds path operators in page points (top-left origin, y
// growing downwards), then its paint:
//   m X Y             move to
//   l X Y             line to
//   c X1 Y1 X2 Y2 X3 Y3   cubic curve to
//   re X Y W H        a closed rectangle (move, three lines, close)
//   h                 close
//   S stroked, f filled, B filled and stroked (at least one of them)
//   w=W               line width (1 otherwise)
//   d=A,B,...         dash lengths
//   rgb=RRGGBB        colour of the paint (black otherwise; what is not
//                     painted is white)
//   opacity=O         fill and stroke opacity
//   annot             drawn from an annotation
//   z=N               drawing order (otherwise the line's place among the
//                     page's path, text and image lines: 0, 1, 2, ...)
// A text line holds the text in double quotes and its box; the run is set
// in Arial at 80% of the box height; z=N as for paths.
// An image line "image X Y W H" adds an image run (no file); z=N as above.
// "page WIDTH HEIGHT" sets the page size (612 by 792 otherwise). Blank
// lines and lines starting with # are skipped. A line that cannot be read
// throws, naming its number.
#pragma once

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableLine.h"
#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "layout/LayoutFixture.h"
#include "layout/PictureFixture.h"

class TableFixture {
public:
    // A page of the description's size holding its paths, text runs and
    // images, with the drawing counter after the last.
    static QdRef<QdDocxPage> page(const std::string& description) {
        TableFixture fixture(description);
        QdRef<QdDocxPage> page = QdRef<QdDocxPage>::adopt(
            new QdDocxPage(1, 1, true, true, QdCancelHandle::none(), fixture.width_, fixture.height_, QdMatrix{}));
        page->paths->addObjectsFromArray(fixture.paths_.get());
        page->textRuns->addObjectsFromArray(fixture.texts_.get());
        page->images->addObjectsFromArray(fixture.images_.get());
        page->nextDrawingOrder = fixture.nextZ_;
        return page;
    }

    // The path runs of the description, in order.
    static QdRef<QdArray> paths(const std::string& description) { return TableFixture(description).paths_; }
    // One path run from a path line without the word "path".
    static QdRef<QdDocxRunPath> path(const std::string& line, int32_t z = 0) {
        return TableFixture::pathRun(split(line, 1), 1, z);
    }

    // A path line of one 0.5-point stroked segment.
    static std::string segment(float x1, float y1, float x2, float y2) {
        std::ostringstream out;
        out << "path m " << x1 << ' ' << y1 << " l " << x2 << ' ' << y2 << " S w=0.5\n";
        return out.str();
    }

    // A ruled 3 × 3 grid of 100 × 20-point cells at (100, 100) whose
    // top-left 2 × 2 block has no inner lines; "merged" lies in the block and
    // reaches into its lower half, "side" and "low" in single cells.
    static std::string mergedBlockGrid() {
        std::string description;
        for (int k = 0; k <= 3; ++k) {
            if (k == 1) continue;
            description += segment(100, 100 + 20 * k, 400, 100 + 20 * k);
            description += segment(100 + 100 * k, 100, 100 + 100 * k, 160);
        }
        description += segment(300, 120, 400, 120);
        description += segment(200, 140, 200, 160);
        description += "text \"merged\" 150 112 60 14\ntext \"side\" 304 104 30 10\ntext \"low\" 104 144 30 10\n";
        return description;
    }

    // A ruling line cut from a path of one segment with the paint (path line
    // words); with an empty paint, a line of no path, as merged lines are.
    static QdRef<QdDocxTableLine> line(float x1, float y1, float x2, float y2, const std::string& paint = "S") {
        QdRef<QdDocxTableLine> line = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
        line->x1 = x1;
        line->y1 = y1;
        line->x2 = x2;
        line->y2 = y2;
        if (!paint.empty()) {
            line->ownerPath = path("m " + std::to_string(x1) + " " + std::to_string(y1) + " l " + std::to_string(x2) +
                                   " " + std::to_string(y2) + " " + paint);
            line->paths->addObject(line->ownerPath.get());
        }
        line->updateLineGeometry();
        return line;
    }

private:
    explicit TableFixture(const std::string& description) {
        std::istringstream input(description);
        std::string line;
        int lineNumber = 0;
        while (std::getline(input, line)) {
            ++lineNumber;
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] == '#') continue;
            std::vector<std::string> words = split(line.substr(start), lineNumber);
            if (words[0] == "page" && words.size() == 3) {
                width_ = number(words[1], lineNumber);
                height_ = number(words[2], lineNumber);
            } else if (words[0] == "path") {
                words.erase(words.begin());
                QdRef<QdDocxRunPath> run = pathRun(words, lineNumber, nextZ_);
                nextZ_ = run->zIndex + 1;
                paths_->addObject(run.get());
            } else if (words[0] == "text") {
                addText(line.substr(start), lineNumber);
            } else if (words[0] == "image" && words.size() >= 5) {
                const int32_t z = zFlag(words, 5, lineNumber);
                images_->addObject(picture_fixture::imageRun(box(words, 1, lineNumber), z).get());
                nextZ_ = z + 1;
            } else {
                fail(lineNumber, "unknown line");
            }
        }
    }

    [[noreturn]] static void fail(int lineNumber, const std::string& message) {
        throw std::invalid_argument("table fixture line " + std::to_string(lineNumber) + ": " + message);
    }

    static std::vector<std::string> split(const std::string& line, int lineNumber) {
        std::vector<std::string> words;
        std::istringstream input(line);
        std::string word;
        while (input >> word) words.push_back(word);
        if (words.empty()) fail(lineNumber, "empty line");
        return words;
    }

    static float number(const std::string& word, int lineNumber) {
        try {
            size_t used = 0;
            const float value = std::stof(word, &used);
            if (used == word.size()) return value;
        } catch (const std::exception&) {
        }
        fail(lineNumber, "not a number: " + word);
    }

    static QdRect box(const std::vector<std::string>& words, size_t first, int lineNumber) {
        return {number(words[first], lineNumber), number(words[first + 1], lineNumber),
                number(words[first + 2], lineNumber), number(words[first + 3], lineNumber)};
    }

    int32_t zFlag(const std::vector<std::string>& words, size_t first, int lineNumber) const {
        int32_t z = nextZ_;
        for (size_t i = first; i < words.size(); ++i) {
            if (words[i].rfind("z=", 0) == 0) {
                z = static_cast<int32_t>(number(words[i].substr(2), lineNumber));
            } else {
                fail(lineNumber, "unknown flag " + words[i]);
            }
        }
        return z;
    }

    static QdRGBA colourFlag(const std::string& hex, int lineNumber) {
        if (hex.size() != 6) fail(lineNumber, "colour is not RRGGBB: " + hex);
        const unsigned long rgb = std::stoul(hex, nullptr, 16);
        return {static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                static_cast<int32_t>(rgb & 0xFF), 255};
    }

    static QdRef<QdDocxRunPath> pathRun(const std::vector<std::string>& words, int lineNumber, int32_t z) {
        QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
        picture_fixture::Paint paint;
        QdRGBA colour{0, 0, 0, 255};
        std::vector<double> dashes;
        float opacity = 1.0f;
        bool fromAnnotation = false;
        size_t i = 0;
        auto coordinates = [&](size_t count) {
            if (i + count >= words.size()) fail(lineNumber, "operator " + words[i] + " lacks coordinates");
            std::vector<float> values;
            for (size_t k = 1; k <= count; ++k) values.push_back(number(words[i + k], lineNumber));
            i += count;
            return values;
        };
        for (; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (word == "m") {
                const std::vector<float> v = coordinates(2);
                path->moveTo(v[0], v[1]);
            } else if (word == "l") {
                const std::vector<float> v = coordinates(2);
                path->lineTo(v[0], v[1]);
            } else if (word == "c") {
                const std::vector<float> v = coordinates(6);
                path->curveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            } else if (word == "re") {
                const std::vector<float> v = coordinates(4);
                path->moveTo(v[0], v[1]);
                path->lineTo(v[0] + v[2], v[1]);
                path->lineTo(v[0] + v[2], v[1] + v[3]);
                path->lineTo(v[0], v[1] + v[3]);
                path->closePath();
            } else if (word == "h") {
                path->closePath();
            } else if (word == "S" || word == "f" || word == "B") {
                paint.stroked = word != "f";
                paint.filled = word != "S";
            } else if (word.rfind("w=", 0) == 0) {
                paint.lineWidth = number(word.substr(2), lineNumber);
            } else if (word.rfind("d=", 0) == 0) {
                std::istringstream list(word.substr(2));
                std::string item;
                while (std::getline(list, item, ',')) dashes.push_back(number(item, lineNumber));
            } else if (word.rfind("rgb=", 0) == 0) {
                colour = colourFlag(word.substr(4), lineNumber);
            } else if (word.rfind("opacity=", 0) == 0) {
                opacity = number(word.substr(8), lineNumber);
            } else if (word == "annot") {
                fromAnnotation = true;
            } else if (word.rfind("z=", 0) == 0) {
                z = static_cast<int32_t>(number(word.substr(2), lineNumber));
            } else {
                fail(lineNumber, "unknown path word " + word);
            }
        }
        if (!paint.stroked && !paint.filled) fail(lineNumber, "path is neither stroked nor filled");
        paint.fill = colour;
        paint.stroke = colour;
        paint.fillOpacity = opacity;
        QdRef<QdDocxRunPath> run = picture_fixture::pathRun(path.get(), paint, z);
        QdDocxPathInfo* info = run->pathInfo();
        info->setStrokeOpacity(opacity);
        if (!dashes.empty()) info->setDashPattern(dashes.data(), static_cast<int32_t>(dashes.size()), 0);
        run->fromAnnotation = fromAnnotation ? 1 : 0;
        return run;
    }

    void addText(const std::string& line, int lineNumber) {
        const size_t open = line.find('"');
        const size_t close = line.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos) fail(lineNumber, "text without quotes");
        std::vector<std::string> rest;
        std::istringstream after(line.substr(close + 1));
        for (std::string word; after >> word;) rest.push_back(word);
        if (rest.size() < 4) fail(lineNumber, "text without a box");
        const QdRect frame = box(rest, 0, lineNumber);
        const int32_t z = zFlag(rest, 4, lineNumber);
        std::ostringstream run;
        run << line.substr(open, close - open + 1) << ' ' << frame.x << ' ' << frame.y << ' ' << frame.width << ' '
            << frame.height << " Arial " << frame.height * 0.8f << " z=" << z;
        texts_->addObjectsFromArray(LayoutFixture::runs(run.str()).get());
        nextZ_ = z + 1;
    }

    float width_ = 612;
    float height_ = 792;
    int32_t nextZ_ = 0;
    QdRef<QdArray> paths_ = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdArray> texts_ = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdArray> images_ = QdRef<QdArray>::adopt(new QdArray());
};
