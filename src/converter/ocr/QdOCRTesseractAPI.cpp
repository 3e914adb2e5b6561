/*
 * Takes a batch of page images through one engine wrapper, a page at a time: image in, layout,
 * recognition, blocks out, pictures appended. The API object sits between two delegates: the
 * wrapper calls it back while recognize runs, and it passes progress and image requests on to its
 * own delegate with currentPageIndex, which the page loop sets first. A stop request acts at both
 * levels, cancelling the recognition through the wrapper's callback and ending the loop once the
 * page is closed.
 */
#include "converter/ocr/QdOCRTesseractAPI.h"

#include <cstdlib>

#include "foundation/QdArray.h"

void QdOCRTesseractAPIDelegate::WillStartRecognition(QdOCRTesseractAPI*) {}
void QdOCRTesseractAPIDelegate::WillStartProcessPage(QdOCRTesseractAPI*, int32_t) {}
void QdOCRTesseractAPIDelegate::DidAnalyzeLayoutPage(QdOCRTesseractAPI*, int32_t) {}
PageImage QdOCRTesseractAPIDelegate::GetThresholdedImage(QdOCRTesseractAPI*, int32_t, const PageImage&) {
    return {};
}
QdRect* QdOCRTesseractAPIDelegate::GetRectangles(QdOCRTesseractAPI*, int32_t, const PageImage&, int32_t* count) {
    if (count) *count = 0;
    return nullptr;
}
void QdOCRTesseractAPIDelegate::ProcessProgress(QdOCRTesseractAPI*, int32_t, QdArray*) {}
void QdOCRTesseractAPIDelegate::ProcessProgress(QdOCRTesseractAPI*, int32_t, int32_t) {}
void QdOCRTesseractAPIDelegate::DidEndProcessPage(QdOCRTesseractAPI*, int32_t) {}
void QdOCRTesseractAPIDelegate::DidEndRecognition(QdOCRTesseractAPI*) {}

QdOCRTesseractAPI::QdOCRTesseractAPI(QdOCRTesseractAPIDelegate* delegate, const char* language,
                                     QdDictionary* initVariables, QdArray* configFiles, const char* dataPath,
                                     int32_t pageSegMode, int32_t engineMode)
    : tesseract(new QdOCRTesseract(language, initVariables, configFiles, dataPath, pageSegMode, engineMode)),
      delegate(delegate) {
    tesseract->delegate = this;
}

QdOCRTesseractAPI::~QdOCRTesseractAPI() {
    // Both links are cut before the release: the wrapper is reference-counted, so one retained
    // elsewhere outlives this object and must not call back into it.
    delegate = nullptr;
    qdRelease(results);
    tesseract->delegate = nullptr;
    tesseract->release();
}

void QdOCRTesseractAPI::recognizeImages(PageImage* images, int32_t count, int32_t resolution, bool deskew,
                                        bool skipPictures) {
    if (!images) count = 0;
    currentPageIndex = 0;
    stopRequested = 0;
    qdRelease(results);
    results = new QdArray;
    if (delegate) delegate->WillStartRecognition(this);
    int32_t index = 0;
    for (; index < count; ++index) {
        currentPageIndex = index;
        if (delegate) delegate->WillStartProcessPage(this, index);
        tesseract->setResolution(resolution);
        tesseract->setImage(images[index]);
        if (deskew) {
            tesseract->detectOrientationAndDeskew();
            if (delegate) delegate->DidAnalyzeLayoutPage(this, index);
        } else {
            tesseract->detectOrientation();
        }
        // A page that fails adds nothing to results, so positions there are not page indices: when
        // page 1 of pages 0 to 2 fails, results holds page 2 at position 1.
        if (tesseract->recognize()) {
            QdArray* blocks = tesseract->collectBlocks();
            if (!skipPictures) {
                // Picture numbers follow on from the word blocks: after 12 blocks the first
                // picture is 13.
                if (QdArray* pictures = tesseract->detectPictureRegions(blocks->count())) {
                    blocks->addObjectsFromArray(pictures);
                    pictures->release();
                }
            }
            results->addObject(blocks);
            if (delegate) delegate->ProcessProgress(this, index, blocks);
            blocks->release();
        }
        if (delegate) delegate->DidEndProcessPage(this, index);
        // The stopped page's buffer already went to setImage, so the freeing below starts one
        // further: a stop at index 2 of 5 frees 3 and 4, and a full run frees none.
        if (stopRequested) break;
    }
    // The images a stop left unread are still ours to free.
    for (++index; index < count; ++index) std::free(images[index].data);
    if (delegate) delegate->DidEndRecognition(this);
}

void QdOCRTesseractAPI::didUpdateProgress(QdOCRTesseract* engine) {
    if (delegate) delegate->ProcessProgress(this, currentPageIndex, engine->recognitionProgress());
}

bool QdOCRTesseractAPI::shouldCancelRecognition(QdOCRTesseract*) {
    return stopRequested != 0;
}

PageImage QdOCRTesseractAPI::getReplacementImage(QdOCRTesseract*, const PageImage& image) {
    return delegate ? delegate->GetThresholdedImage(this, currentPageIndex, image) : PageImage();
}
