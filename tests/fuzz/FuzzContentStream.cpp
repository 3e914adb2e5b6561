// The content interpreter and the scanner on a one-page document whose
// content stream is the input. The page's resources give the operators
// something to reach: standard, Type 0, Type 3 and TrueType fonts, an image,
// an image mask, a form, graphics states, colour spaces, patterns and
// shadings, and a marked-content property list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "PdfFileBuilder.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdPath.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageExporter.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"

namespace {

// The cap applies to each stream on its own: an image with a mask may have up to 1048576 bytes
// read from each of the two.
constexpr size_t kImageBytesRead = 1 << 20;

// The inside of the page's Resources dictionary; documentAround adds the enclosing brackets. The
// object numbers must match those documentAround gives its objects. Fonts 8, 9 and 11 are missing
// here because they are reached through objects 7 and 10. In CS1 the highest index is 1, so its
// table holds two RGB entries, six bytes.
const char* const kResources =
    "/Font <</F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 10 0 R /F5 16 0 R>>"
    " /XObject <</Im1 12 0 R /Fm1 13 0 R /Im2 15 0 R>>"
    " /ExtGState <</GS1 <</CA 0.5 /ca 0.25 /LW 2 /Font [5 0 R 10] /SMask /None /BM /Multiply>>"
    "  /GS2 <</D [[3 1] 0] /LC 1 /LJ 2 /ML 4>>>>"
    " /ColorSpace <</CS1 [/Indexed /DeviceRGB 1 <000000FF8000>]"
    "  /CS2 [/Separation /Spot /DeviceCMYK <</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1>>]"
    "  /CS3 [/Pattern /DeviceRGB] /CS4 [/Lab <</WhitePoint [0.95 1 1.09]>>]>>"
    " /Pattern <</P1 14 0 R /P2 <</PatternType 2 /Shading 17 0 R>>>>"
    " /Shading <</Sh1 17 0 R /Sh2 <</ShadingType 3 /ColorSpace /DeviceGray /Coords [50 50 0 50 50 40]"
    "  /Function <</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2>> /Extend [true false]>>>>"
    " /Properties <</MC1 <</Type /OCG /Name (Layer)>>>>";

// The document's objects; the content stream, object 4, is added last.
std::string documentAround(const std::string& content) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3, std::string("<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /CropBox [10 10 190 190]"
                                     " /Contents 4 0 R /Resources <<") +
                             kResources + ">>>>");
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    // Differences numbers the names that follow a code consecutively: 65 becomes Aring, 66 becomes
    // fi, and 97 becomes uni0410. Other codes keep their WinAnsi meaning.
    builder.addObject(6,
                      "<</Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding <</Type /Encoding"
                      " /BaseEncoding /WinAnsiEncoding /Differences [65 /Aring /fi 97 /uni0410]>>>>");
    builder.addObject(7,
                      "<</Type /Font /Subtype /Type0 /BaseFont /Sample /Encoding /Identity-H"
                      " /DescendantFonts [8 0 R] /ToUnicode 9 0 R>>");
    // W mixes both of its forms: CIDs 1 and 2 get widths 500 and 600, CIDs 10 to 20 all get 250,
    // and the rest fall back to DW. W2 does the same for vertical writing, for CID 1 only.
    builder.addObject(8,
                      "<</Type /Font /Subtype /CIDFontType2 /BaseFont /Sample"
                      " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>>"
                      " /DW 1000 /W [1 [500 600] 10 20 250] /DW2 [880 -1000] /W2 [1 [-1000 250 772]]>>");
    // The second bfchar maps one code to two characters, f and i. The range maps 0010 to 0061 and
    // counts up, so 0020 ends at 0071.
    builder.addStream(9, "",
                      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                      "2 beginbfchar <0001> <0041> <0002> <00660069> endbfchar\n"
                      "1 beginbfrange <0010> <0020> <0061> endbfrange\n"
                      "endcmap CMapName currentdict /CMap defineresource pop end end");
    // Code 97 selects the procedure a, object 11. The matrix scales its 1000 units to one unit of
    // text space, and F1 is looked up in the font's own resources.
    builder.addObject(10,
                      "<</Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0]"
                      " /CharProcs <</a 11 0 R>> /Encoding <</Type /Encoding /Differences [97 /a]>>"
                      " /FirstChar 97 /LastChar 97 /Widths [1000] /Resources <</Font <</F1 5 0 R>>>>>>");
    builder.addStream(11, "", "1000 0 0 0 1000 1000 d1 0 0 m 1000 1000 l f BT /F1 1 Tf (a) Tj ET");
    // Two by two pixels of three bytes make 12. The length is passed explicitly because a plain
    // literal would end at its first zero byte.
    builder.addStream(12,
                      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB"
                      " /BitsPerComponent 8 /SMask 15 0 R",
                      std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80", 12));
    builder.addStream(13,
                      "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 5 5]"
                      " /Group <</S /Transparency>> /Resources <</Font <</F1 5 0 R>>>>",
                      "0 0 m 50 50 l S BT /F1 12 Tf 10 10 Td (form) Tj ET");
    builder.addStream(14,
                      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"
                      " /Resources <<>>",
                      "0 0 5 5 re f");
    // Serves twice: as Im2 on the page and as the soft mask of object 12. The data starts with a
    // zero byte, so without the length 4 it would be empty.
    builder.addStream(15,
                      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray"
                      " /BitsPerComponent 8",
                      std::string("\x00\x40\x80\xff", 4));
    builder.addObject(16,
                      "<</Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /FirstChar 32 /LastChar 34"
                      " /Widths [278 333 474] /Encoding /WinAnsiEncoding>>");
    builder.addObject(17,
                      "<</ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function"
                      " <</FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1>> /Extend [true true]>>");
    builder.addStream(4, "", content);
    // Size is the highest object number, 17, plus one; an added object must raise it.
    builder.addXRefTable("/Size 18 /Root 1 0 R");
    return builder.bytes();
}

// Takes what the scanner reports the way a delegate does, and keeps nothing.
class ReadingDelegate : public QdPdfScannerDelegate {
public:
    void didScanText(QdPdfScanner*, const PdfGraphicsState*, QdString* text, float, float) override {
        text->UTF8String();
    }
    void didScanImage(QdPdfScanner*, const PdfGraphicsState*, QdPdfXObjectImage*) override {}
    void didScanPath(QdPdfScanner*, const PdfGraphicsState*, QdPath* path, bool, bool, bool) override { walk(*path); }
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState*, QdPath* path, bool, bool, bool,
                            const PdfMatrix&) override {
        walk(*path);
    }
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState*, const GfxShading*) override {}

private:
    // Stepping the iterator over the whole path is the work here; the cast only quiets the unused
    // variable warning.
    static void walk(const QdPath& path) {
        for (const QdPathElement& element : path) (void)element;
    }
};

// Decodes the image and its mask as a writer would, and writes no file.
class DecodingExporter : public QdPdfImageExporter {
public:
    // Either stream may be null and is then skipped. The null result goes with no file having been
    // written.
    QdString* exportImage(const QdPdfScannedImage& image, const char*, const QdString*) override {
        if (image.stream) fuzz::drain(*image.stream, kImageBytesRead);
        if (image.maskStream) fuzz::drain(*image.maskStream, kImageBytesRead);
        return nullptr;
    }
};

// The scanner's work folder, made once and removed when the run ends.
class WorkFolder {
public:
    // mkdtemp replaces the X characters in place, so path_ holds the real folder name afterwards.
    WorkFolder() : path_((std::filesystem::temp_directory_path() / "qd-fuzz-XXXXXX").string()) {
        if (!mkdtemp(path_.data())) abort();
    }
    // The overload with an error code reports failure instead of throwing, since an exception
    // leaving a destructor would end the program.
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, and while the other object still used it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUpReader();
    QdAutoReleasePoolScope pool;
    const std::string bytes = documentAround(std::string(reinterpret_cast<const char*>(data), size));
    // The path names an open descriptor, so it works only while this object lives. Being declared
    // before the document, it is closed after the document is destroyed.
    const fuzz::MemoryFile file(bytes.data(), bytes.size());
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(file.path().c_str()), nullptr, nullptr, nullptr);
    // Only the content stream varies between inputs, so a document that does not open, or has no
    // page, is a failure to report rather than an input to skip.
    if (!document.isOk()) abort();
    PdfPageObject* page = document.catalog()->pageAtIndex(1);
    if (!page) abort();
    // Static, so every input in the process shares the folder made for the first one, and it is
    // removed at normal exit.
    static const WorkFolder folder;
    // Declared before the scanner, which is given its address, so that it is destroyed after it.
    ReadingDelegate delegate;
    QdPdfScanner scanner(&delegate, QdString::stringWithUTF8String(folder.path().c_str()), QdCancelHandle::none());
    scanner.setImageExporter(std::make_unique<DecodingExporter>());
    scanner.scanPageAtIndex(page, 1, false, true);
    return 0;
}
