// What functions, colour spaces and image colour maps share when they read
// their objects.
#pragma once

class PdfArrayObject;
class PdfDictionaryObject;

// A category-1 report without a position, as the messages of these classes
// are; the format is a brace format of PdfByteString.
void reportGraphicsError(const char* format, ...);

// Fills values with the first count entries of the array; false with the
// message when one of them is not a number.
bool readNumbers(const PdfArrayObject& array, int count, double* values, const char* message);

// The entry under key, when it is an array of exactly count entries,
// replaces the values whose entries are numbers; anything else leaves every
// value as it was.
void readOptionalNumbers(const PdfDictionaryObject& dictionary, const char* key, int count, double* values);
