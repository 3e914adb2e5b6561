// The settings of one conversion, carried from the user interface to the
// engine. Plain records: the field order, widths and defaults are part of the
// program's exported interface, so reserved fields keep their places.
#pragma once

#include <cstdint>
#include <memory>

class QdPDF2WordOptions {
public:
    QdPDF2WordOptions() = default;
    // Null gives the defaults; otherwise every field is copied.
    explicit QdPDF2WordOptions(const QdPDF2WordOptions* other);

    bool isTrimBlankSpace = true;
    bool isMergeParagraph = true;
    bool reserved1 = true;
    int32_t reserved2 = 1;
    bool reserved3 = true;
    bool isConvertShapes = true;
    bool reserved4 = false;
    bool isMergeImages = true;
    // 1: the flowing layout of HTML output.
    int32_t layoutMode = 0;
    int32_t showNavigationBar = 1;
    int32_t htmlResourceMode = 0;
    int32_t zipHTMLOutput = 0;
    int32_t paragraphMarginMode = 0;
};

class QdPDFOCROptions {
public:
    static constexpr int languagesCapacity = 128;

    QdPDFOCROptions();
    explicit QdPDFOCROptions(const QdPDFOCROptions* other);

    // Stores at most capacity - 1 bytes; the field always ends with a NUL.
    void setLanguages(const char* text);

    int32_t dpi = 300;
    bool isScanPreProcess = false;
    int32_t reserved1 = 1;
    int32_t engineMode = 1;
    // Tesseract language codes joined with "+".
    char languages[languagesCapacity] = {};
    float minimumConfidence = 50.0f;
};

class QdPDF2ImageOptions {
public:
    static constexpr int namePrefixCapacity = 256;

    QdPDF2ImageOptions();
    explicit QdPDF2ImageOptions(const QdPDF2ImageOptions* other);

    int32_t dpi = 300;
    int32_t reserved1 = 0;
    float scale = 1.0f;
    char namePrefix[namePrefixCapacity] = {};
    int32_t reserved2 = 0;
};

class QdPDF2ExcelOptions {
public:
    QdPDF2ExcelOptions() = default;
    explicit QdPDF2ExcelOptions(const QdPDF2ExcelOptions* other);

    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    bool reserved3 = false;
    bool reserved4 = true;
    bool reserved5 = true;
    int32_t reserved6 = 0;
    bool reserved7 = false;
    bool reserved8 = false;
    int32_t reserved9 = 0;
};

class QdPDF2ElementOptions {
public:
    static constexpr int namePrefixCapacity = 256;

    QdPDF2ElementOptions();
    explicit QdPDF2ElementOptions(const QdPDF2ElementOptions* other);

    int32_t reserved1 = 0;
    float scale = 1.0f;
    char namePrefix[namePrefixCapacity] = {};
};

// A one-byte record that keeps its place among the sub-records.
struct QdPDFReservedOptions {
    bool reserved = false;
};

class QdPDFOptions {
public:
    static constexpr int32_t minimumImageDPI = 72;
    static constexpr int32_t maximumImageDPI = 600;

    QdPDFOptions();
    // Null gives the defaults; otherwise the scalars are copied and every
    // sub-record is copied into one of its own (a null one gets defaults).
    explicit QdPDFOptions(const QdPDFOptions* other);
    ~QdPDFOptions();
    QdPDFOptions(const QdPDFOptions&) = delete;
    QdPDFOptions& operator=(const QdPDFOptions&) = delete;

    // Clamped to minimumImageDPI ... maximumImageDPI.
    void setImageDPI(int32_t dpi);

    int32_t reserved1 = 0;
    // Greater than 0: annotations are drawn with the page.
    int32_t isParserAnnots = 1;
    int32_t imageDPI = 300;
    // JPEG quality from 0 to 1.
    float imageQuality = 0.92f;
    int32_t threadMax = 4;
    bool reserved2 = false;
    std::unique_ptr<QdPDF2WordOptions> wordOptions;
    std::unique_ptr<QdPDFReservedOptions> reservedOptions;
    std::unique_ptr<QdPDF2ExcelOptions> excelOptions;
    std::unique_ptr<QdPDF2ImageOptions> imageOptions;
    std::unique_ptr<QdPDF2ElementOptions> elementOptions;
    bool isOCREnabled = false;
    std::unique_ptr<QdPDFOCROptions> ocrOptions;
};
