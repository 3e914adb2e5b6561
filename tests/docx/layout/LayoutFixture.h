// Layout tests describe the page they work on in a small text format, one
// text run per line, so that a test reads like the page it lays out:
//
//   page 612 792
//   # text            x     y    width  height  font               size  flags
//   "Chapter 1"       72    90   60     12      "Times New Roman"  12    bold
//   "Introduction"    140   90   80     12      Arial              12    colour=1F3864 z=4
//
// A run line holds the text (in double quotes; \" and \\ inside), its box
// in page points (top-left origin, y growing downwards), its font and its
// size in points (the font stands for the PDF's font). Optional flags follow:
//   bold, italic, underline, strike, super, sub
//   colour=RRGGBB (or color=)  text colour
//   z=N      drawing order (otherwise the order of the lines: 0, 1, 2, ...)
//   seq=N    creation position (otherwise z: runs drawn one after the other
//            continue each other's text)
//   show=N   text-showing operation (otherwise z)
//   base=Y   baseline (otherwise 80% down the box)
//   space=W  width of a blank (otherwise a quarter of the size)
//   width=W  measured width of the text (otherwise the box width; the
//            difference is the run's extra width)
//   gap=W    the PDF font's word gap (otherwise unknown)
// "page WIDTH HEIGHT" sets the page size (612 by 792 otherwise). Blank
// lines and lines starting with # are skipped; # outside quotes starts a
// comment. A line that cannot be read throws, naming its number.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextArrays.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class LayoutFixture {
public:
    // The runs of the text, in order.
    static QdRef<QdArray> runs(const std::string& text) {
        LayoutFixture fixture(text);
        return fixture.runs_;
    }

    // A page of the text's size holding its runs in textRuns, with the
    // drawing counter after the last run.
    static QdRef<QdDocxPage> page(const std::string& text) {
        LayoutFixture fixture(text);
        QdRef<QdDocxPage> page = QdRef<QdDocxPage>::adopt(
            new QdDocxPage(1, 1, true, true, QdCancelHandle::none(), fixture.width_, fixture.height_, QdMatrix{}));
        page->textRuns->addObjectsFromArray(fixture.runs_.get());
        page->nextDrawingOrder = fixture.nextZIndex_;
        return page;
    }

    // The runs cut into lines the way the page's text layout does: top to
    // bottom, each line the first remaining run and the runs on its baseline,
    // arranged.
    static QdRef<QdArray> lines(const QdArray* runs) {
        QdRef<QdArray> rest = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
        rest->sort([](QdObject* a, QdObject* b) {
            float ya = static_cast<QdDocxRun*>(a)->baselineY();
            float yb = static_cast<QdDocxRun*>(b)->baselineY();
            return ya < yb ? -1 : ya > yb ? 1 : 0;
        });
        QdRef<QdArray> result = QdRef<QdArray>::adopt(new QdArray());
        while (rest->count() > 0) {
            QdRef<QdArray> group = runsOnBaselineOfFirst(rest.get());
            result->addObject(QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine(group.get())).get());
            rest->removeObjectsInArray(group.get());
        }
        return result;
    }

    static QdRef<QdArray> lines(const std::string& text) { return lines(runs(text).get()); }

private:
    explicit LayoutFixture(const std::string& text) : runs_(QdRef<QdArray>::adopt(new QdArray())) {
        size_t start = 0;
        int lineNumber = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++lineNumber;
            readLine(text.substr(start, end - start), lineNumber);
            start = end + 1;
        }
    }

    [[noreturn]] static void fail(int lineNumber, const std::string& message) {
        throw std::invalid_argument("layout fixture line " + std::to_string(lineNumber) + ": " + message);
    }

    // The words of a line; quoted words keep their blanks.
    static std::vector<std::string> words(const std::string& line, int lineNumber) {
        std::vector<std::string> result;
        size_t i = 0;
        while (i < line.size()) {
            if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
                ++i;
            } else if (line[i] == '#') {
                break;
            } else if (line[i] == '"') {
                std::string word;
                for (++i; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] == '\\' && i + 1 < line.size()) ++i;
                    word += line[i];
                }
                if (i >= line.size()) fail(lineNumber, "unterminated quote");
                ++i;
                result.push_back(word);
            } else {
                size_t end = line.find_first_of(" \t\r", i);
                if (end == std::string::npos) end = line.size();
                result.push_back(line.substr(i, end - i));
                i = end;
            }
        }
        return result;
    }

    static float number(const std::string& word, int lineNumber) {
        char* end = nullptr;
        float value = std::strtof(word.c_str(), &end);
        if (word.empty() || *end != '\0') fail(lineNumber, "not a number: " + word);
        return value;
    }

    void readLine(const std::string& line, int lineNumber) {
        std::vector<std::string> items = words(line, lineNumber);
        if (items.empty()) return;
        if (items[0] == "page" && items.size() == 3) {
            width_ = number(items[1], lineNumber);
            height_ = number(items[2], lineNumber);
            return;
        }
        if (items.size() < 7) fail(lineNumber, "a run needs text, x, y, width, height, font and size");
        runs_->addObject(makeRun(items, lineNumber).get());
    }

    QdRef<QdDocxRunText> makeRun(const std::vector<std::string>& items, int lineNumber) {
        QdRect box{number(items[1], lineNumber), number(items[2], lineNumber), number(items[3], lineNumber),
                   number(items[4], lineNumber)};
        float size = number(items[6], lineNumber);
        QdRef<QdDocxRunText> run = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
        run->setText(QdRef<QdString>::adopt(
                         (new QdString())->initWithBytes(static_cast<int32_t>(items[0].size()), items[0].c_str()))
                         .get());
        QdDocxRunProperties& properties = run->runProperties;
        setRecordText(properties.fontNames[0], items[5].c_str());
        // The font column is the PDF's font: a symbol font's name, or a
        // typewriter face's, marks the run as the page parser marks it.
        properties.symbolFont = isSymbolFontName(items[5].c_str());
        properties.fixedPitch =
            items[5].find("Courier") != std::string::npos || items[5].find("Mono") != std::string::npos;
        properties.size = properties.sizeCopy = size;
        int32_t z = nextZIndex_;
        int32_t sequence = -1;
        int32_t show = -1;
        float baseline = box.y + box.height * 0.8f;
        float space = size / 4.0f;
        float width = box.width;
        for (size_t i = 7; i < items.size(); ++i) {
            const std::string& flag = items[i];
            std::string key = flag.substr(0, flag.find('='));
            std::string value = flag.find('=') == std::string::npos ? "" : flag.substr(flag.find('=') + 1);
            if (flag == "bold") {
                properties.bold = 1;
            } else if (flag == "italic") {
                properties.italic = 1;
            } else if (flag == "underline") {
                properties.underline = 1;
            } else if (flag == "strike") {
                properties.strike = 1;
            } else if (flag == "super") {
                properties.verticalAlign = 1;
            } else if (flag == "sub") {
                properties.verticalAlign = 2;
            } else if ((key == "colour" || key == "color") && value.size() == 6) {
                long rgb = std::strtol(value.c_str(), nullptr, 16);
                properties.color = {static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                                    static_cast<int32_t>(rgb & 0xFF), 255};
            } else if (key == "z") {
                z = static_cast<int32_t>(number(value, lineNumber));
            } else if (key == "seq") {
                sequence = static_cast<int32_t>(number(value, lineNumber));
            } else if (key == "show") {
                show = static_cast<int32_t>(number(value, lineNumber));
            } else if (key == "base") {
                baseline = number(value, lineNumber);
            } else if (key == "space") {
                space = number(value, lineNumber);
            } else if (key == "width") {
                width = number(value, lineNumber);
            } else if (key == "gap") {
                run->wordGap = number(value, lineNumber);
            } else {
                fail(lineNumber, "unknown flag " + flag);
            }
        }
        run->textGeometry = geometry(box, baseline, size);
        run->zIndex = run->firstZIndex = z;
        run->sequenceStart = sequence >= 0 ? sequence : z;
        run->showTextIndex = show >= 0 ? show : z;
        run->width = width;
        run->extraWidth = box.width - width;
        run->spaceWidth = run->priorSpaceWidth = space;
        nextZIndex_ = std::max(nextZIndex_, z + 1);
        return run;
    }

    static QdGlyphGeometry geometry(QdRect box, float baseline, float size) {
        QdGlyphGeometry g;
        g.topY = g.topY2 = box.y;
        g.bottomY = g.bottomY2 = box.y + box.height;
        g.baseY = g.baselineStartY = g.baselineEndY = baseline;
        g.topX = g.topX2 = g.baseX = g.bottomX = g.bottomX2 = box.x;
        g.baselineStartX = box.x;
        g.baselineEndX = box.x + box.width;
        g.bounds = box;
        g.topPoint = {box.x, box.y};
        g.bottomPoint = {box.x, box.y + box.height};
        g.emWidth = g.emHeight = size;
        return g;
    }

    QdRef<QdArray> runs_;
    float width_ = 612.0f;
    float height_ = 792.0f;
    int32_t nextZIndex_ = 0;
};

// The value of `attribute` on the `occurrence`-th `<element` start tag of
// the XML text, or "(none)" when either is missing.
inline std::string xmlAttribute(const std::string& xml, const std::string& element, const std::string& attribute,
                                int occurrence = 0) {
    size_t at = 0;
    for (int i = 0; i <= occurrence; ++i) {
        at = xml.find("<" + element, at);
        while (at != std::string::npos) {
            char next = xml[at + 1 + element.size()];
            if (next == ' ' || next == '/' || next == '>') break;
            at = xml.find("<" + element, at + 1);
        }
        if (at == std::string::npos) return "(none)";
        if (i < occurrence) ++at;
    }
    size_t tagEnd = xml.find('>', at);
    size_t found = xml.find(" " + attribute + "=\"", at);
    if (found == std::string::npos || found > tagEnd) return "(none)";
    size_t valueStart = found + attribute.size() + 3;
    return xml.substr(valueStart, xml.find('"', valueStart) - valueStart);
}
