/*
 * Maps the name of a content-stream operator to the handler that runs it, together with the
 * operands it demands. The rows are constant and sorted, so find can search them by halving, and
 * its result can be kept for as long as the program runs. The interpreter calls find first, then
 * compares its operand count with the row's, and then asks accepts about each operand with the
 * kind the row gives for it. A new operator needs its row in sorted position and a larger kSize.
 */
#include "pdf/scanner/ContentOperatorTable.h"

#include <cstring>

#include "pdf/reader/PdfObjectValue.h"

namespace {

using K = ContentOperandKind;
using I = PdfContentInterpreter;

// Entries not given become None, so the list has kMaxKinds entries for any operator and can be
// indexed without a length.
constexpr std::array<K, ContentOperator::kMaxKinds> kinds(K a = K::None, K b = K::None, K c = K::None, K d = K::None,
                                                          K e = K::None, K f = K::None) {
    return {a, b, c, d, e, f};
}

constexpr auto kNone = kinds();
// Also serves SC and sc, whose count is -4: with a negative count kindOf returns the first entry
// for each operand, so one Number stands for up to four.
constexpr auto kOneNumber = kinds(K::Number);
constexpr auto kTwoNumbers = kinds(K::Number, K::Number);
constexpr auto kThreeNumbers = kinds(K::Number, K::Number, K::Number);
constexpr auto kFourNumbers = kinds(K::Number, K::Number, K::Number, K::Number);
constexpr auto kSixNumbers = kinds(K::Number, K::Number, K::Number, K::Number, K::Number, K::Number);
constexpr auto kOneName = kinds(K::Name);
constexpr auto kOneString = kinds(K::String);
constexpr auto kOneInteger = kinds(K::Integer);
// Properties admits a name as well as a dictionary, so BDC and DP take both "/Span /P1" and "/Span
// <<...>>".
constexpr auto kNameProperties = kinds(K::Name, K::Properties);
// Used with the count -33, which equals kMaxOperands: SCN and scn can take as many operands as the
// interpreter gathers.
constexpr auto kNumbersOrNames = kinds(K::NumberOrName);

}  // namespace

// The index must lie between 0 and kSize - 1; it is not checked here. The rows sit inside this
// member because the handlers are private to the interpreter, which names this class as a friend;
// a table at namespace scope could not take their addresses.
const ContentOperator& ContentOperatorTable::row(int index) {
    // Byte order puts capitals before small letters and a prefix before longer names: B, B*, BDC,
    // then b much later. A row out of order can become unreachable for find. More rows than kSize
    // do not compile; fewer would leave rows with a null name, which find would pass to strcmp.
    static const ContentOperator kRows[kSize] = {
        {"\"", 3, kinds(K::Number, K::Number, K::String), &I::opMoveSetShowText},
        {"'", 1, kOneString, &I::opMoveShowText},
        {"B", 0, kNone, &I::opFillStroke},
        {"B*", 0, kNone, &I::opEOFillStroke},
        {"BDC", 2, kNameProperties, &I::opBeginMarkedContent},
        {"BI", 0, kNone, &I::opBeginImage},
        {"BMC", 1, kOneName, &I::opBeginMarkedContent},
        {"BT", 0, kNone, &I::opBeginText},
        {"BX", 0, kNone, &I::opBeginCompatSection},
        {"CS", 1, kOneName, &I::opStrokeColorSpace},
        {"DP", 2, kNameProperties, &I::opMarkPoint},
        {"Do", 1, kOneName, &I::opXObject},
        {"EI", 0, kNone, &I::opStrayEndImage},
        {"EMC", 0, kNone, &I::opEndMarkedContent},
        {"ET", 0, kNone, &I::opEndText},
        {"EX", 0, kNone, &I::opEndCompatSection},
        {"F", 0, kNone, &I::opFill},
        {"G", 1, kOneNumber, &I::opSetStrokeGray},
        {"ID", 0, kNone, &I::opStrayImageData},
        {"J", 1, kOneInteger, &I::opSetLineCap},
        {"K", 4, kFourNumbers, &I::opSetStrokeCMYKColor},
        {"M", 1, kOneNumber, &I::opSetMiterLimit},
        {"MP", 1, kOneName, &I::opMarkPoint},
        {"Q", 0, kNone, &I::opRestore},
        {"RG", 3, kThreeNumbers, &I::opSetStrokeRGBColor},
        {"S", 0, kNone, &I::opStroke},
        {"SC", -4, kOneNumber, &I::opSetStrokeColor},
        {"SCN", -33, kNumbersOrNames, &I::opSetStrokeColorN},
        {"T*", 0, kNone, &I::opTextNextLine},
        {"TD", 2, kTwoNumbers, &I::opTextMoveSet},
        {"TJ", 1, kinds(K::Array), &I::opShowSpaceText},
        {"TL", 1, kOneNumber, &I::opSetTextLeading},
        {"Tc", 1, kOneNumber, &I::opSetCharSpacing},
        {"Td", 2, kTwoNumbers, &I::opTextMove},
        {"Tf", 2, kinds(K::Name, K::Number), &I::opSetFont},
        {"Tj", 1, kOneString, &I::opShowText},
        {"Tm", 6, kSixNumbers, &I::opSetTextMatrix},
        {"Tr", 1, kOneInteger, &I::opSetTextRender},
        {"Ts", 1, kOneNumber, &I::opSetTextRise},
        {"Tw", 1, kOneNumber, &I::opSetWordSpacing},
        {"Tz", 1, kOneNumber, &I::opSetHorizScaling},
        {"W", 0, kNone, &I::opClip},
        {"W*", 0, kNone, &I::opEOClip},
        {"b", 0, kNone, &I::opCloseFillStroke},
        {"b*", 0, kNone, &I::opCloseEOFillStroke},
        {"c", 6, kSixNumbers, &I::opCubicTo},
        {"cm", 6, kSixNumbers, &I::opConcatMatrix},
        {"cs", 1, kOneName, &I::opFillColorSpace},
        {"d", 2, kinds(K::Array, K::Number), &I::opSetDash},
        {"d0", 2, kTwoNumbers, &I::opSetCharWidth},
        {"d1", 6, kSixNumbers, &I::opSetCacheDevice},
        {"f", 0, kNone, &I::opFill},
        {"f*", 0, kNone, &I::opEOFill},
        {"g", 1, kOneNumber, &I::opSetFillGray},
        {"gs", 1, kOneName, &I::opSetExtGState},
        {"h", 0, kNone, &I::opCloseSubpath},
        {"i", 1, kOneNumber, &I::opSetFlat},
        {"j", 1, kOneInteger, &I::opSetLineJoin},
        {"k", 4, kFourNumbers, &I::opSetFillCMYKColor},
        {"l", 2, kTwoNumbers, &I::opLineSegment},
        {"m", 2, kTwoNumbers, &I::opBeginSubpath},
        {"n", 0, kNone, &I::opEndPath},
        {"q", 0, kNone, &I::opSave},
        {"re", 4, kFourNumbers, &I::opAppendRectangle},
        {"rg", 3, kThreeNumbers, &I::opSetFillRGBColor},
        {"ri", 1, kOneName, &I::opSetRenderingIntent},
        {"s", 0, kNone, &I::opCloseStroke},
        {"sc", -4, kOneNumber, &I::opSetFillColor},
        {"scn", -33, kNumbersOrNames, &I::opSetFillColorN},
        {"sh", 1, kOneName, &I::opShadingFill},
        {"v", 4, kFourNumbers, &I::opCubicToFromCurrent},
        {"w", 1, kOneNumber, &I::opSetLineWidth},
        {"y", 4, kFourNumbers, &I::opCubicToEndControl},
    };
    return kRows[index];
}

// The name must not be null. Names are matched in full and by case, so "Q" and "q" are different
// rows.
const ContentOperator* ContentOperatorTable::find(const char* name) {
    // The bounds lie outside the range still to be searched, starting one before the first row and
    // one past the last. The middle is then strictly between them and is a valid index.
    int low = -1;
    int high = kSize;
    while (high - low > 1) {
        // For "gs" the first middle is (-1 + 73) / 2 = 36, "Tm", which sorts before it; the next
        // is (36 + 73) / 2 = 54, the row wanted. A search takes at most seven steps.
        const int middle = (low + high) / 2;
        const int order = std::strcmp(row(middle).name, name);
        if (order == 0) return &row(middle);
        if (order < 0) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

bool ContentOperatorTable::accepts(ContentOperandKind kind, const PdfObjectValue& operand) {
    switch (kind) {
        case K::Integer:
            return operand.isInteger();
        case K::Number:
            return operand.isNumber();
        case K::String:
            return operand.isString();
        case K::Name:
            return operand.isName();
        case K::Array:
            return operand.isArray();
        case K::Properties:
            return operand.isDictionary() || operand.isName();
        case K::NumberOrName:
            return operand.isNumber() || operand.isName();
        case K::None:
            return true;
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new kind is not handled above.
    return false;
}
