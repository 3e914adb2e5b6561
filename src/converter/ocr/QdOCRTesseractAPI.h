// QdOCRTesseractAPI: drives page images through one recognition engine and
// reports every step to a delegate, which receives each page's blocks.
#pragma once

#include <atomic>
#include <cstdint>

#include "converter/ocr/QdOCRTesseract.h"
#include "foundation/QdGeometry.h"
#include "pdf/imagekit/PageImage.h"

class QdArray;
class QdDictionary;
class QdOCRTesseractAPI;

// The steps of a recognition, in the order they come; every operation does
// nothing unless overridden.
class QdOCRTesseractAPIDelegate {
public:
    virtual ~QdOCRTesseractAPIDelegate() = default;
    // Once, before the first image.
    virtual void WillStartRecognition(QdOCRTesseractAPI* api);
    // Before each image.
    virtual void WillStartProcessPage(QdOCRTesseractAPI* api, int32_t pageIndex);
    // After orientation and skew were found (and the page righted), when
    // that was asked for.
    virtual void DidAnalyzeLayoutPage(QdOCRTesseractAPI* api, int32_t pageIndex);
    // A record with pixels replaces the image to recognise; the engine
    // wrapper frees its buffer. An empty record keeps the image.
    virtual PageImage GetThresholdedImage(QdOCRTesseractAPI* api, int32_t pageIndex, const PageImage& image);
    // Rectangles to recognise (a buffer from malloc, `count` of them); the
    // API never asks.
    virtual QdRect* GetRectangles(QdOCRTesseractAPI* api, int32_t pageIndex, const PageImage& image, int32_t* count);
    // After a successful recognition, with the page's array of
    // QdOCRRecognizedBlock (borrowed: retain it to keep it).
    virtual void ProcessProgress(QdOCRTesseractAPI* api, int32_t pageIndex, QdArray* blocks);
    // On every call of the engine's monitor, with its percentage.
    virtual void ProcessProgress(QdOCRTesseractAPI* api, int32_t pageIndex, int32_t progress);
    // After each image, recognised or not.
    virtual void DidEndProcessPage(QdOCRTesseractAPI* api, int32_t pageIndex);
    // Once, after the last image.
    virtual void DidEndRecognition(QdOCRTesseractAPI* api);
};

class QdOCRTesseractAPI : public QdOCRTesseractDelegate {
public:
    // Makes the engine wrapper with these settings (see QdOCRTesseract);
    // `delegate` is not owned.
    QdOCRTesseractAPI(QdOCRTesseractAPIDelegate* delegate, const char* language, QdDictionary* initVariables,
                      QdArray* configFiles, const char* dataPath, int32_t pageSegMode, int32_t engineMode);
    ~QdOCRTesseractAPI() override;
    QdOCRTesseractAPI(const QdOCRTesseractAPI&) = delete;
    QdOCRTesseractAPI& operator=(const QdOCRTesseractAPI&) = delete;

    // Recognises `count` images at `resolution` dpi, righting each first
    // with `deskew`, and looks for pictures unless `skipPictures`. Takes
    // over the buffer of every record (the engine wrapper frees them, the
    // ones a stop leaves unread too). The blocks go to the delegate and to
    // `results`.
    void recognizeImages(PageImage* images, int32_t count, int32_t resolution, bool deskew, bool skipPictures);

    // QdOCRTesseractDelegate.
    void didUpdateProgress(QdOCRTesseract* tesseract) override;
    bool shouldCancelRecognition(QdOCRTesseract* tesseract) override;
    PageImage getReplacementImage(QdOCRTesseract* tesseract, const PageImage& image) override;

    int32_t currentPageIndex = 0;
    // A stop request, from any thread: the recognition running is cancelled
    // and no further image is read.
    std::atomic<int32_t> stopRequested{0};
    // The engine wrapper; owned.
    QdOCRTesseract* tesseract = nullptr;
    // One block array per image recognised by the last recognizeImages; owned.
    QdArray* results = nullptr;
    QdOCRTesseractAPIDelegate* delegate = nullptr;
};
