/*
 * Drives one Tesseract engine through its life: start with language data, take an image, find
 * orientation and skew, recognise. The constructor starts the engine, and a failed start deletes
 * it, so a null api_ means that no engine is available and the public calls then do little or
 * nothing. setImage has to come before analysis and recognition, since it resets the rectangle and
 * both result flags. Settings made through setVariable are stored as well as passed on, so those
 * made before the start are replayed after it. The wrapper owns the current image's buffer and
 * hands the engine a separate Leptonica image, which may have another size when the delegate
 * supplies a replacement.
 */
#include "converter/ocr/QdOCRTesseract.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "converter/ocr/QdOCRLanguages.h"
#include "converter/ocr/QdOCRPageImagePix.h"
#include "foundation/QdArray.h"
#include "foundation/QdDictionary.h"
#include "foundation/QdString.h"

namespace {

constexpr double kPi = 3.1415927;
constexpr double kDegreesPerRadian = 180.0 / kPi;
// Below this the page counts as level and is left as it is.
constexpr float kLevelSkewDegrees = 0.05f;
// Automatic page segmentation with orientation and script detection.
constexpr int32_t kOrientationPageSegMode = 1;
// Mode 1 runs the LSTM recogniser alone, which does not need the legacy models.
constexpr int32_t kFallbackEngineMode = 1;

bool needsLegacyModels(int32_t engineMode) {
    return engineMode == tesseract::OEM_TESSERACT_ONLY || engineMode == tesseract::OEM_TESSERACT_LSTM_COMBINED;
}

// A null second argument asks for the locale in force without changing it.
bool numbersReadInCLocale() {
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    return numeric && (std::strcmp(numeric, "C") == 0 || std::strcmp(numeric, "POSIX") == 0);
}

// A new image of `image` turned upright from `orientation` (0 up, 1 right,
// 2 down, 3 left); null for no image. With `owned` the given image is
// released.
Pix* turnedUpright(Pix* image, int32_t orientation, bool owned) {
    if (!image) return nullptr;
    Pix* turned = nullptr;
    switch (orientation) {
        case tesseract::ORIENTATION_PAGE_RIGHT:
            // Leptonica turns clockwise for 1 and counter-clockwise for -1. A page whose top
            // points right is therefore turned with -1.
            turned = pixRotate90(image, -1);
            break;
        case tesseract::ORIENTATION_PAGE_DOWN:
            turned = pixRotate180(nullptr, image);
            break;
        case tesseract::ORIENTATION_PAGE_LEFT:
            turned = pixRotate90(image, 1);
            break;
        default:
            // An upright page is copied too, so the caller can destroy the result in every case
            // without touching the source.
            turned = pixCopy(nullptr, image);
            break;
    }
    if (owned) pixDestroy(&image);
    return turned;
}

bool hasPixels(const PageImage& image) {
    return image.data && image.width > 0 && image.height > 0;
}

std::string decimal(int32_t value) {
    return std::to_string(value);
}

}  // namespace

QdString* tessdataPath() {
    const std::string folder = ocrDataFolder();
    return (new QdString)->initWithBytes(int32_t(folder.size()), folder.c_str());
}

// The order matters: the page segmentation mode is stored before the engine starts, and
// initAndApply then hands it over. Without a language, or when the start fails, the engine is
// deleted and the object remains as an idle shell whose api_ is null.
QdOCRTesseract::QdOCRTesseract(const char* language, QdDictionary* initVariables, QdArray* configFiles,
                               const char* dataPath, int32_t pageSegMode, int32_t engineMode)
    : engineMode(engineMode) {
    const std::string path = dataPath ? dataPath : "";
    // A null path is kept as an empty string, which dataFolder takes as a request for the default
    // folder.
    dataPath_ = (new QdString)->initWithBytes(int32_t(path.size()), path.c_str());
    initVariables_ = initVariables ? qdRetain(initVariables) : new QdDictionary;
    configFiles_ = configFiles ? qdRetain(configFiles) : new QdArray;
    storedVariables_ = new QdDictionary;

    if (numbersReadInCLocale()) {
        api_ = new tesseract::TessBaseAPI;
        monitor_ = new tesseract::ETEXT_DESC;
        monitor_->cancel = &QdOCRTesseract::cancelCallback;
        monitor_->cancel_this = this;
    } else {
        std::fprintf(stderr, "Recognition needs the \"C\" locale for numbers; LC_NUMERIC is \"%s\"\n",
                     std::setlocale(LC_NUMERIC, nullptr));
    }

    usePageSegMode(pageSegMode);
    if (language) std::snprintf(this->language, sizeof this->language, "%s", language);
    // A combination of codes does not count.
    for (const char* code : {"chi_sim", "chi_tra", "jpn", "kor"}) {
        if (std::strcmp(this->language, code) == 0) isCJKLanguage = true;
    }
    if (this->language[0]) {
        initAndApply();
    } else {
        endEngine();
    }
}

// The engine goes first because endEngine still writes to the monitor. The delegate is not owned
// and is merely forgotten.
QdOCRTesseract::~QdOCRTesseract() {
    endEngine();
    delete monitor_;
    delegate = nullptr;
    qdRelease(dataPath_);
    qdRelease(initVariables_);
    qdRelease(configFiles_);
    qdRelease(storedVariables_);
    std::free(currentImage_.data);
}

std::string QdOCRTesseract::dataFolder() const {
    return dataPath_->hasText() ? dataPath_->UTF8String() : ocrDataFolder();
}

// Names and values are parallel lists matched by index, so a pair without a key or a string value
// is left out of both. The config pointers lead into the strings held by configFiles_, which
// outlive the call. An exception from the engine counts as a failed start.
bool QdOCRTesseract::initEngineInMode(int32_t mode) {
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (int32_t i = 0; i < initVariables_->count(); ++i) {
        const QdDictionaryPair* pair = initVariables_->pairAtIndex(i);
        auto* value = dynamic_cast<QdString*>(pair->value);
        if (!pair->key || !value) continue;
        names.emplace_back(pair->key->UTF8String());
        values.emplace_back(value->UTF8String());
    }
    std::vector<char*> configs;
    for (QdObject* entry : *configFiles_) {
        auto* name = dynamic_cast<QdString*>(entry);
        if (name && name->hasText()) configs.push_back(name->mutableBuffer());
    }
    const std::string folder = dataFolder();
    try {
        return api_->Init(folder.c_str(), language, static_cast<tesseract::OcrEngineMode>(mode),
                          configs.empty() ? nullptr : configs.data(), static_cast<int>(configs.size()), &names, &values,
                          false) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Tries the requested mode and, if that mode uses legacy models, once more with the LSTM mode.
// Modes 0 and 2 can thus end as mode 1, while a failure in another mode is final.
bool QdOCRTesseract::initEngine() {
    if (!api_) return false;
    // The engine starts without the data of a second or third code and
    // leaves that language out without a word: refuse that here.
    if (!missingOCRLanguageData(dataFolder(), language, false).empty()) return false;
    if (initEngineInMode(engineMode)) return true;
    if (!needsLegacyModels(engineMode)) return false;
    // Clears what the failed attempt left in the engine before it is started again.
    api_->End();
    if (!initEngineInMode(kFallbackEngineMode)) return false;
    // The exporter tells the user, once for the run.
    engineMode = kFallbackEngineMode;
    engineModeFellBack = true;
    return true;
}

// After a failure the language is empty and the engine gone, so callers can tell from either that
// nothing will be recognised.
bool QdOCRTesseract::initAndApply() {
    if (!initEngine()) {
        language[0] = '\0';
        pageSegMode = kOrientationPageSegMode;
        engineMode = kFallbackEngineMode;
        endEngine();
        return false;
    }
    // Variables set before the engine started (the page segmentation mode
    // among them) reach it now.
    for (int32_t i = 0; i < storedVariables_->count(); ++i) {
        const QdDictionaryPair* pair = storedVariables_->pairAtIndex(i);
        auto* value = dynamic_cast<QdString*>(pair->value);
        if (pair->key && value) api_->SetVariable(pair->key->UTF8String(), value->UTF8String());
    }
    isRecognised = false;
    isLayoutAnalysed = false;
    return true;
}

// The value comes first here, the reverse of the engine's own call. Results are marked stale
// because a variable can change them. Without an engine the setting is still stored, though the
// answer is 0.
int32_t QdOCRTesseract::setVariable(const char* value, const char* name) {
    if (!value || !name) return 0;
    isRecognised = false;
    isLayoutAnalysed = false;
    storedVariables_->setStringForKey(value, name);
    return api_ ? api_->SetVariable(name, value) : 0;
}

void QdOCRTesseract::usePageSegMode(int32_t mode) {
    // Returning early keeps the result flags, which setVariable would clear.
    if (mode == pageSegMode) return;
    pageSegMode = mode;
    setVariable(decimal(mode).c_str(), "tessedit_pageseg_mode");
}

// Takes over the buffer, which must come from malloc, whether or not the image is accepted.
void QdOCRTesseract::setImage(PageImage image) {
    const PageImage& current = currentImage_;
    // The very image already held: freeing its buffer would destroy the current one, and its
    // results remain valid.
    if (image.data && image.data == current.data && image.width == current.width && image.height == current.height &&
        image.bytesPerRow == current.bytesPerRow) {
        return;
    }
    // An image without pixels is dropped and the previous one stays in use.
    if (!hasPixels(image)) {
        std::free(image.data);
        return;
    }
    // The sizes are set before the engine gets the image, because giveImageToEngine overwrites
    // them when a replacement is used.
    rectangle = {0, 0, float(image.width), float(image.height)};
    engineImageWidth = image.width;
    engineImageHeight = image.height;
    if (api_) giveImageToEngine(image);
    // The same buffer can arrive with new dimensions, in which case it must live on.
    if (currentImage_.data != image.data) std::free(currentImage_.data);
    currentImage_ = image;
    isRecognised = false;
    isLayoutAnalysed = false;
}

void QdOCRTesseract::giveImageToEngine(const PageImage& image) {
    Pix* pix = nullptr;
    PageImage replacement = delegate ? delegate->getReplacementImage(this, image) : PageImage();
    // The replacement is reduced to black and white at gray level 128. Its size is noted so that
    // rectangles given in page coordinates can be scaled to it.
    if (hasPixels(replacement)) {
        Pix* full = pageImageToPix(replacement);
        if (full) {
            pix = pixConvertTo1(full, 128);
            pixDestroy(&full);
            engineImageWidth = replacement.width;
            engineImageHeight = replacement.height;
        }
    }
    // The replacement's buffer belongs to this method unless the delegate answered with the page's
    // own buffer.
    if (replacement.data != image.data) std::free(replacement.data);
    // Also reached when a replacement was offered but could not be converted.
    if (!pix) pix = pageImageToPix(image);
    try {
        api_->Clear();
        if (pix) {
            api_->SetImage(pix);
            api_->SetSourceResolution(resolution);
        }
    } catch (const std::exception&) {
        // The engine keeps no image; recognition then fails.
    }
    pixDestroy(&pix);
}

// Maps a rectangle of the page image to whole pixels of the engine's image. With a page of 1000 ×
// 2000 and an engine image of 500 × 1000, {100, 200, -50, 400} first becomes left 50, width 50,
// and after halving {25, 100, 25, 200}.
QdRect ocrEngineRectangle(QdRect requested, int32_t imageWidth, int32_t imageHeight, int32_t engineWidth,
                          int32_t engineHeight) {
    // A negative width or height means the rectangle extends left or up from its corner, so the
    // smaller edge is the true start.
    float left = std::min(requested.x, requested.x + requested.width);
    float top = std::min(requested.y, requested.y + requested.height);
    float width = std::fabs(requested.width);
    float height = std::fabs(requested.height);
    if (imageWidth > 0 && imageHeight > 0 && (engineWidth != imageWidth || engineHeight != imageHeight)) {
        const float scaleX = float(engineWidth) / float(imageWidth);
        const float scaleY = float(engineHeight) / float(imageHeight);
        left *= scaleX;
        width *= scaleX;
        top *= scaleY;
        height *= scaleY;
    }
    left = std::clamp(left, 0.0f, float(std::max(0, engineWidth)));
    top = std::clamp(top, 0.0f, float(std::max(0, engineHeight)));
    // The size is limited to what remains beyond the start: in an engine image 1000 wide, a left
    // of 980 leaves a width of at most 20.
    width = std::clamp(width, 0.0f, float(engineWidth) - left);
    height = std::clamp(height, 0.0f, float(engineHeight) - top);
    return {std::trunc(left), std::trunc(top), std::trunc(width), std::trunc(height)};
}

void QdOCRTesseract::setRectangle(float x, float y, float width, float height) {
    // The request is kept as given, in page coordinates, so that clearResults can apply it again.
    rectangle = {x, y, width, height};
    if (!api_) return;
    const QdRect clamped = ocrEngineRectangle({x, y, width, height}, currentImage_.width, currentImage_.height,
                                              engineImageWidth, engineImageHeight);
    api_->SetRectangle(int(clamped.x), int(clamped.y), int(clamped.width), int(clamped.height));
}

void QdOCRTesseract::setResolution(int32_t dpi) {
    resolution = dpi;
    // The engine takes a resolution only for an image it holds; setImage
    // passes it on otherwise.
    if (api_ && api_->GetInputImage()) api_->SetSourceResolution(dpi);
}

// Only reads the layout and leaves the page as it is. Without an answer from the engine the former
// values stay and a later call tries again.
void QdOCRTesseract::detectOrientation() {
    if (isLayoutAnalysed || !api_) return;
    tesseract::PageIterator* iterator = api_->AnalyseLayout();
    if (!iterator) return;
    tesseract::Orientation pageOrientation;
    tesseract::WritingDirection direction;
    tesseract::TextlineOrder order;
    float angle = 0;
    iterator->Orientation(&pageOrientation, &direction, &order, &angle);
    delete iterator;
    orientation = pageOrientation;
    writingDirection = direction;
    textlineOrder = order;
    deskewAngle = float(angle * kDegreesPerRadian);
    isLayoutAnalysed = true;
}

// Analyses the layout, refines the skew on the upright page, stores both and, if needed, replaces
// the page with a righted one. The caller's page segmentation mode is restored on both ways out,
// as the analysis needs its own.
void QdOCRTesseract::detectOrientationAndDeskew() {
    if (isLayoutAnalysed || !api_) return;
    const int32_t previousMode = pageSegMode;
    usePageSegMode(kOrientationPageSegMode);
    tesseract::PageIterator* iterator = api_->AnalyseLayout();
    if (!iterator) {
        usePageSegMode(previousMode);
        return;
    }
    tesseract::Orientation pageOrientation;
    tesseract::WritingDirection direction;
    tesseract::TextlineOrder order;
    float radians = 0;
    iterator->Orientation(&pageOrientation, &direction, &order, &radians);
    delete iterator;
    // The engine answers radians; the skew search and the rotation below
    // work in degrees.
    float angle = float(radians * kDegreesPerRadian);

    // The skew is searched for along the lines of the page turned upright:
    // on a quarter-turned page the lines run down, and a search across them
    // finds some angle of no meaning.
    if (Pix* thresholded = turnedUpright(thresholdedImage(), pageOrientation, true)) {
        Pix* half = pixScale(thresholded, 0.5f, 0.5f);
        Pix* binary = half && pixGetDepth(half) != 1 ? pixConvertTo1(half, 128) : pixClone(half);
        float found = 0;
        float confidence = 0;
        // Sweeps 12 degrees to either side of level in steps of 1, then narrows down to 0.01. If
        // the search fails, the engine's angle is kept.
        if (binary && pixFindSkewSweepAndSearchScorePivot(binary, &found, &confidence, nullptr, 4, 2, 0.0f, 12.0f, 1.0f,
                                                          0.01f, L_SHEAR_ABOUT_CENTER) == 0) {
            angle = found;
        }
        pixDestroy(&binary);
        pixDestroy(&half);
        pixDestroy(&thresholded);
    }

    orientation = pageOrientation;
    writingDirection = direction;
    textlineOrder = order;
    deskewAngle = angle;
    clearResults();
    usePageSegMode(previousMode);
    // Set last, because restoring the mode goes through setVariable, which clears this flag.
    isLayoutAnalysed = true;
    // An upright page skewed by 0.03 degrees is left alone, while one at 0.5 degrees, or any
    // quarter turn, is righted.
    if (orientation != 0 || std::fabs(deskewAngle) >= kLevelSkewDegrees) turnUpright();
}

// Quarter turns come first and the small skew after them, about the centre of the turned page,
// with white brought in at the edges. If a step fails, the page stays as it was.
void QdOCRTesseract::turnUpright() {
    Pix* turned = turnedUpright(api_->GetInputImage(), orientation, false);
    if (!turned) return;
    Pix* level = pixRotateShear(turned, pixGetWidth(turned) / 2, pixGetHeight(turned) / 2,
                                float(deskewAngle * kPi / 180.0), L_BRING_IN_WHITE);
    pixDestroy(&turned);
    if (!level) return;
    PageImage upright = pixToPageImage(level);
    pixDestroy(&level);
    if (!hasPixels(upright)) return;
    upright.resolution = resolution;
    // Hands over the new buffer and resets the rectangle to the new size: a quarter turn makes
    // 2000 × 1000 of a page of 1000 × 2000.
    setImage(upright);
    // The new image is the analysed page righted: analyse it no more.
    isLayoutAnalysed = true;
}

void QdOCRTesseract::clearResults() {
    Pix* held = api_->GetInputImage();
    if (!held) return;
    // The image belongs to the engine, which may release it while taking it in again; the extra
    // reference keeps it alive.
    Pix* input = pixClone(held);
    // Setting the image again is how the engine lets its results go; it
    // forgets its rectangle and resolution with them.
    api_->SetImage(input);
    pixDestroy(&input);
    api_->SetSourceResolution(resolution);
    // Goes through setRectangle so that the page coordinates are scaled to the engine's image once
    // more.
    setRectangle(rectangle.x, rectangle.y, rectangle.width, rectangle.height);
}

bool QdOCRTesseract::recognize() {
    if (!api_) return false;
    // The limit is in seconds, and values at or near zero set no deadline. A limit of 0.5 gives
    // 500 milliseconds; the cap keeps long limits inside the integer's range.
    if (timeLimit > 1.1920928955078125e-7) {
        monitor_->set_deadline_msecs(int32_t(std::min(timeLimit * 1000, double(INT32_MAX))));
    }
    isRecognised = false;
    // Passed straight to the engine, since setVariable would also store it and clear the layout
    // flag.
    api_->SetVariable("user_defined_dpi", decimal(resolution).c_str());
    try {
        isRecognised = api_->Recognize(monitor_) == 0;
    } catch (const std::exception&) {
        isRecognised = false;
    }
    return isRecognised;
}

// The engine calls this during recognition with the wrapper it was given as cancel_this. Progress
// is reported before the delegate is asked, and true stops the run. Without a delegate the run
// goes on.
bool QdOCRTesseract::cancelCallback(void* cancelThis, int) {
    auto* wrapper = static_cast<QdOCRTesseract*>(cancelThis);
    if (!wrapper) return false;
    if (wrapper->monitor_->ocr_alive == 1) wrapper->monitor_->ocr_alive = 0;
    if (!wrapper->delegate) return false;
    wrapper->delegate->didUpdateProgress(wrapper);
    return wrapper->delegate->shouldCancelRecognition(wrapper);
}

// The monitor outlives the engine, so the last progress can still be read after endEngine.
int32_t QdOCRTesseract::recognitionProgress() const {
    return monitor_ ? monitor_->progress : 0;
}

// The engine keeps ownership of this image, so the caller must not destroy it.
Pix* QdOCRTesseract::inputImage() const {
    return api_ ? api_->GetInputImage() : nullptr;
}

// Unlike inputImage, this gives a new image that the caller has to destroy.
Pix* QdOCRTesseract::thresholdedImage() const {
    return api_ ? api_->GetThresholdedImage() : nullptr;
}

// May be called repeatedly. The monitor exists whenever the engine does, as the constructor makes
// them together; clearing cancel_this makes a late callback return at once.
void QdOCRTesseract::endEngine() {
    if (!api_) return;
    api_->End();
    monitor_->cancel_this = nullptr;
    delete api_;
    api_ = nullptr;
}
