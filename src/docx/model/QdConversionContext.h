// The process-wide record of the current conversion, through which the page
// model, layout, table and HTML writers reach the options of the document
// being converted without a parameter.
#pragma once

#include "foundation/QdRef.h"

class QdArray;
class QdDictionary;
class QdPDFOptions;

class QdConversionContext {
public:
    // The one context, made on the first call after start or after a reset.
    // Readers call it each time and never keep the record.
    static QdConversionContext* sharedContext();
    // Forgets the context (the options it points to stay alive with their
    // owner); harmless when there is none. Called only while no conversion
    // runs.
    static void resetSharedContext();

    // Unused so far; kept empty with the record.
    QdRef<QdDictionary> dictionary;
    // Not owned: the options of the current document, null until set.
    QdPDFOptions* options = nullptr;
    QdRef<QdArray> array;

private:
    QdConversionContext();
};
