# The font book is carried inside the program: its two property lists, kept
# under resources/QdPDFParser.bundle, become a generated source of qd_pdf_core.
set(QD_FONT_BOOK_FOLDER ${PROJECT_SOURCE_DIR}/resources/QdPDFParser.bundle)
set(QD_FONT_BOOK_EMBEDDER ${PROJECT_SOURCE_DIR}/tools/font-book/embed_font_book.cmake)
set(QD_FONT_BOOK_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/FontBookText.cpp)
add_custom_command(
  OUTPUT ${QD_FONT_BOOK_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DFONT_BOOK=${QD_FONT_BOOK_FOLDER}/FontBook.plist
          -DFONT_BOOK_REPLACE=${QD_FONT_BOOK_FOLDER}/FontBook_Replace.plist
          -DOUTPUT=${QD_FONT_BOOK_SOURCE} -P ${QD_FONT_BOOK_EMBEDDER}
  DEPENDS ${QD_FONT_BOOK_FOLDER}/FontBook.plist ${QD_FONT_BOOK_FOLDER}/FontBook_Replace.plist ${QD_FONT_BOOK_EMBEDDER}
  COMMENT "Embedding the font book"
  VERBATIM)
target_sources(qd_pdf_core PRIVATE ${QD_FONT_BOOK_SOURCE})
