// The margins of a page as its text layout measures them, and their rounding
// to the few values a word processor user would have chosen.
#pragma once

// Points, in the order of the section properties' margin fields.
struct QdDocxPageMargins {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;
    float headerDistance = 0;
    float footerDistance = 0;
    float gutter = 0;
};

// Each margin rounded up to a whole point below 35.75 and to 36, 72 or 144
// above, opposite margins evened out when both are large, and no margin
// above its measured value; header and footer distances of 35.4 where the
// top or bottom margin leaves room for them, and no gutter.
QdDocxPageMargins quantizePageMargins(QdDocxPageMargins measured);
