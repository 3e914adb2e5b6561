#include "QdDocxTableParser.h"

const char* QdDocxTableParser::className() const {
    return "QdDocxTableParser";
}

void QdDocxTableParser::reset() {
    pageBorderKind = 0;
    pageBorders = makeEmptyBorders();
    candidatePaths = newArray();
    rulingLines = newArray();
}
