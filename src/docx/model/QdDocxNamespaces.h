// The namespace URIs of the WordprocessingML parts and of the VML and Word
// extensions that the page parts use. The document part binds the prefixes
// (w, v, r, o, wp, w10, m, wne, mc) before any node writes itself; the nodes
// name elements and attributes by these URIs.
#pragma once

inline constexpr const char* kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kVMLNamespace = "urn:schemas-microsoft-com:vml";
inline constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kOfficeNamespace = "urn:schemas-microsoft-com:office:office";
inline constexpr const char* kWordDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* kWordVMLNamespace = "urn:schemas-microsoft-com:office:word";
inline constexpr const char* kMathNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/math";
inline constexpr const char* kWordMLNamespace = "http://schemas.microsoft.com/office/word/2006/wordml";
inline constexpr const char* kMarkupCompatibilityNamespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr const char* kDrawingMLNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kDrawingMLPictureNamespace = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr const char* kWordShapeNamespace = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
