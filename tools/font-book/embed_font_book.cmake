# Turns the font book's property lists into a C++ source that holds each as
# NUL-terminated text, so that the program carries them in its data.
# Run with: cmake -DFONT_BOOK=<plist> -DFONT_BOOK_REPLACE=<plist> -DOUTPUT=<cpp> -P embed_font_book.cmake

# Every byte is written as an escape, so that no byte (0xFF included) depends
# on the compiler's source character set; 32 bytes per line.
function(qd_append_text_constant source_file name output_variable)
  file(READ ${source_file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_length "${hex_length} / 2")
  string(REPEAT "[0-9a-f][0-9a-f]" 32 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" lines "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
  string(REGEX REPLACE "([^\n]+)\n?" "    \"\\1\"\n" lines "${lines}")
  string(APPEND ${output_variable} "extern const char ${name}[] =\n${lines};\n"
         "extern const size_t ${name}Length = ${byte_length};\n\n")
  set(${output_variable} "${${output_variable}}" PARENT_SCOPE)
endfunction()

set(source "// Generated from the font book's property lists by tools/font-book/embed_font_book.cmake.\n")
string(APPEND source "#include \"pdf/fonts/FontBookText.h\"\n\n")
qd_append_text_constant(${FONT_BOOK} kFontBookPlistText source)
qd_append_text_constant(${FONT_BOOK_REPLACE} kFontBookReplacePlistText source)
file(WRITE ${OUTPUT}.tmp "${source}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
