# qd_mupdf: MuPDF and what it needs, for the page renderer (qd_pdf_imagekit)
# and the CMap export tool. Debian's libmupdf-dev is static only, so the
# libraries it was built against are linked by name.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QD_MUPDF_DEPS REQUIRED IMPORTED_TARGET freetype2 harfbuzz)
find_path(QD_MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
find_library(QD_MUPDF_LIBRARY NAMES libmupdf.a mupdf REQUIRED)
find_library(QD_MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third REQUIRED)

add_library(qd_mupdf INTERFACE)
target_include_directories(qd_mupdf INTERFACE ${QD_MUPDF_INCLUDE_DIR})
target_link_libraries(qd_mupdf INTERFACE
  ${QD_MUPDF_LIBRARY} ${QD_MUPDF_THIRD_LIBRARY} mujs gumbo openjp2 jbig2dec jpeg z m
  PkgConfig::QD_MUPDF_DEPS)
