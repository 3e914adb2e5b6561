#include "docx/model/QdDocxHTMLLinePlacement.h"

namespace {

// Each page part is written on one thread: the scopes nest on it.
thread_local const QdDocxHTMLLinePlacement* innermost = nullptr;

}  // namespace

QdDocxHTMLLinePlacement::QdDocxHTMLLinePlacement(QdPoint origin) : origin_(origin), places_(true), outer_(innermost) {
    innermost = this;
}

QdDocxHTMLLinePlacement::QdDocxHTMLLinePlacement() : outer_(innermost) {
    innermost = this;
}

QdDocxHTMLLinePlacement::~QdDocxHTMLLinePlacement() {
    innermost = outer_;
}

const QdDocxHTMLLinePlacement* QdDocxHTMLLinePlacement::current() {
    return innermost && innermost->places_ ? innermost : nullptr;
}
