// QdPDFOutputWriter: the base of the output documents; it keeps the largest
// page size seen, which the HTML index page uses for its content area.
#pragma once

class QdPDFOutputWriter {
public:
    virtual ~QdPDFOutputWriter() = default;

    // Keeps the larger of each stored and given size (points); a NaN argument
    // leaves the stored value and a NaN stored value is replaced.
    virtual void updateMaxPageSize(float width, float height);

    float maxPageWidth = 0.0f;
    float maxPageHeight = 0.0f;
};
