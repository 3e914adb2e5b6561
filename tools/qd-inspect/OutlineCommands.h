// The outline subcommand, and the one way qd-inspect writes a link action
// (the outline's and the annotations' alike).
#pragma once

#include <span>
#include <string>

class LinkAction;
class PdfDocumentCatalog;

// "uri:U", "goto:page=N" (1-based; a page reference as the page's number in
// the document, 0 when it names no page), "goto:name=D", "gotor:F",
// "launch:F", "named:N", "movie", "unknown:S", or "-" without an action.
// Finding a referenced page loads the pages before it, which stay loaded.
std::string linkActionText(const LinkAction* action, PdfDocumentCatalog& catalog);

// outline FILE [--password PW]: the top-level outline items, one a line:
// the title in UTF-8, a tab, and the item's action.
int inspectOutline(std::span<char*> arguments);
