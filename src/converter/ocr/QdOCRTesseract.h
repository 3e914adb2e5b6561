// QdOCRTesseract: one recognition engine with its settings, its page image
// and the results it found on it.
//
// The wrapper sets a page image, finds how the page is turned and how far it
// is skewed (and rights it), recognises it under a monitor that its delegate
// can cancel, and hands the results out as QdOCRRecognizedBlock objects. One
// wrapper serves one thread; several wrappers may recognise at once.
//
// Language data: the wrapper reads it from its data path (the folder of
// ocrDataFolder() when none is given) and passes that path to the engine
// directly; it never touches the process environment. Every code of the
// language string must have its data there, or the engine is not started:
// the engine itself would drop a missing second or third code silently.
//
// Engine modes 0 and 2 need the engine's legacy models, which the system's
// language packs do not ship. When the engine refuses to start in one of
// them the wrapper starts it in mode 1, says so once on standard error and
// keeps `engineModeFellBack` set for whoever reports the run.
//
// Numbers: the engine reads its data and variables with the C library in
// the process locale and requires "C" for LC_NUMERIC. This system never
// changes the locale; should LC_NUMERIC be anything else when a wrapper is
// made, the wrapper starts no engine and says why on standard error.
//
// Pixel buffers: setImage takes over the buffer of every record it is given,
// whatever it does with it, and frees it with free when it is replaced, when
// the wrapper is destroyed, or at once when it cannot be used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"
#include "pdf/imagekit/PageImage.h"

class QdArray;
class QdDictionary;
class QdOCRRecognizedBlock;
class QdOCRTesseract;
class QdString;
struct Pix;

namespace tesseract {
class ETEXT_DESC;
class ResultIterator;
class TessBaseAPI;
}  // namespace tesseract

// What a wrapper asks of whoever drives it, from the recognising thread.
class QdOCRTesseractDelegate {
public:
    virtual ~QdOCRTesseractDelegate() = default;
    // On every call of the engine's monitor.
    virtual void didUpdateProgress(QdOCRTesseract* tesseract) = 0;
    // True stops the recognition running.
    virtual bool shouldCancelRecognition(QdOCRTesseract* tesseract) = 0;
    // A record with pixels replaces `image` for the engine (as a 1-bit image
    // at threshold 128); the wrapper frees its buffer once it has converted
    // it. An empty record keeps `image`.
    virtual PageImage getReplacementImage(QdOCRTesseract* tesseract, const PageImage& image) = 0;
};

// The recognition rectangle `requested` (pixels of an image of imageWidth
// × imageHeight) in whole pixels of the engine's image of engineWidth ×
// engineHeight: normalised, scaled when the two sizes differ, and clamped
// to the engine's image.
QdRect ocrEngineRectangle(QdRect requested, int32_t imageWidth, int32_t imageHeight, int32_t engineWidth,
                          int32_t engineHeight);

// The folder of the engine's language data (ocrDataFolder()); owned by the
// caller.
QdString* tessdataPath();

class QdOCRTesseract : public QdObject {
public:
    // The engine is started at once with `language` (codes joined by "+",
    // at most 127 bytes kept), the variables of `initVariables` (name ->
    // string) and the config files of `configFiles` (both retained; null for
    // none), the data in `dataPath` (null or empty: ocrDataFolder()), the
    // page segmentation mode and the engine mode. Without a language, or
    // when the engine cannot start, the wrapper has no engine: every
    // operation that needs one does nothing and recognize() answers false.
    QdOCRTesseract(const char* language, QdDictionary* initVariables, QdArray* configFiles, const char* dataPath,
                   int32_t pageSegMode, int32_t engineMode);

    bool hasEngine() const { return api_ != nullptr; }

    // Stores `value` for the variable `name` (re-applied whenever the engine
    // starts) and gives it to the engine; answers the engine's answer, 0
    // without an engine or for a null value (which changes nothing).
    int32_t setVariable(const char* value, const char* name);

    // Makes `image` the page to recognise and takes over its buffer (see the
    // top of this file). A record without pixels or without a size is
    // ignored (and its buffer freed); the record already set changes
    // nothing. The recognition rectangle becomes the whole image.
    void setImage(PageImage image);
    // The recognition rectangle in pixels of the current image, clamped to
    // the engine's image (which a replacement image may have resized).
    void setRectangle(float x, float y, float width, float height);
    // The source resolution in dpi, for the engine and the wrapper's analyses.
    void setResolution(int32_t dpi);

    // Finds the page's orientation, writing direction, line order and skew,
    // once per image.
    void detectOrientation();
    // The same with a skew search of its own; then turns and rotates the
    // image upright (a new image for the engine) when the page is turned or
    // skewed by 0.05 degrees or more. Needs osd.traineddata.
    void detectOrientationAndDeskew();

    // Recognises the image; true on success. A cancel from the delegate or
    // the time limit makes it false.
    bool recognize();

    // The results of the last recognition as a new array of blocks (owned
    // by the caller): one per word or run of words merged by `mergeMode`,
    // ruling line or picture; null without an engine.
    QdArray* collectBlocks();
    // Blocks of the pictures outside the text lines (owned by the caller),
    // numbered from firstId + 1; null without a thresholded image.
    QdArray* detectPictureRegions(int32_t firstId);
    // The text lines of the last recognition, each grown by a pixel on every
    // side; empty without an engine or lines.
    std::vector<QdRect> textLineRectangles();
    // Writes the part of the page image under `block` to `path`, with the
    // text lines of the other blocks of `blocks` that overlap it painted out.
    bool saveBlockImage(const QdOCRRecognizedBlock* block, QdArray* blocks, const char* path);

    // Stops the engine for good.
    void endEngine();

    // The monitor's percentage of the recognition running.
    int32_t recognitionProgress() const;

    // The engine's image in its library's form (owned by the engine), or
    // null; for the analyses of the results.
    Pix* inputImage() const;

    const PageImage& currentImage() const { return currentImage_; }

    // Settings; the engine starts with them.
    char language[128] = {};
    int32_t engineMode = 0;
    int32_t pageSegMode = 0;
    // Seconds allowed for one recognition; 0 is no limit.
    double timeLimit = 0;
    // Source resolution in dpi (set through setResolution).
    int32_t resolution = 72;
    // Word merging of collectBlocks, 0 (none) to 5.
    int32_t mergeMode = 0;
    // True when `language` is exactly one of chi_sim, chi_tra, jpn, kor.
    bool isCJKLanguage = false;
    // Set when the engine refused the mode asked for and runs in mode 1.
    bool engineModeFellBack = false;
    QdOCRTesseractDelegate* delegate = nullptr;

    // Recognition rectangle x, y, width, height in pixels of the image.
    QdRect rectangle;
    // The layout found for the current image: orientation 0 up, 1 right,
    // 2 down, 3 left; the engine's writing direction and line order; skew in
    // degrees.
    int32_t orientation = 0;
    int32_t writingDirection = 0;
    int32_t textlineOrder = 0;
    float deskewAngle = 0;

    int32_t engineImageWidth = 0;
    int32_t engineImageHeight = 0;
    bool isRecognised = false;
    bool isLayoutAnalysed = false;

protected:
    ~QdOCRTesseract() override;

private:
    // The data path, or ocrDataFolder() without one.
    std::string dataFolder() const;
    bool initEngine();
    bool initEngineInMode(int32_t mode);
    bool initAndApply();
    // Switches the page segmentation mode when it differs.
    void usePageSegMode(int32_t mode);
    void giveImageToEngine(const PageImage& image);
    void turnUpright();
    // Drops the engine's results and keeps its image.
    void clearResults();
    QdOCRRecognizedBlock* makeWordBlock(tesseract::ResultIterator* iterator, QdRect lineRect, int32_t imageWidth,
                                        int32_t imageHeight);
    // The engine's 1-bit image of the page (owned by the caller), or null.
    Pix* thresholdedImage() const;
    static bool cancelCallback(void* cancelThis, int words);

    QdString* dataPath_ = nullptr;
    tesseract::TessBaseAPI* api_ = nullptr;
    tesseract::ETEXT_DESC* monitor_ = nullptr;
    QdDictionary* initVariables_ = nullptr;
    QdArray* configFiles_ = nullptr;
    QdDictionary* storedVariables_ = nullptr;
    PageImage currentImage_;
};
