# Writes example.html, a page that refers to no other file, from its template
# with the viewer's style sheet and script put in place of their markers.
# Arguments: -DTEMPLATE= -DSTYLE_SHEET= -DSCRIPT= -DOUTPUT=
file(READ "${TEMPLATE}" page)
file(READ "${STYLE_SHEET}" style_sheet)
file(READ "${SCRIPT}" script)
string(REGEX REPLACE "\n+$" "" style_sheet "${style_sheet}")
string(REGEX REPLACE "\n+$" "" script "${script}")
string(REPLACE "@QD_VIEWER_CSS@" "${style_sheet}" page "${page}")
string(REPLACE "@QD_VIEWER_SCRIPT@" "${script}" page "${page}")
file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
