// QdCharacterSet: a set of characters for QdString::rangeOfCharacterFromSet.
#pragma once

#include "foundation/QdObject.h"

class QdCharacterSet : public QdObject {
public:
    static constexpr int kMaxMemberBytes = 2048;

    QdCharacterSet();
    QdCharacterSet* initWithCharacterSet(const QdCharacterSet* other);

    // Autoreleased sets: space, tab, LF, CR, VT and FF; and the punctuation
    // list (ASCII and CJK punctuation, numbered marks, arrows, bullets, space).
    static QdCharacterSet* whitespaceCharacterSet();
    static QdCharacterSet* punctuationCharacterSet();

    // Replaces the member text, cut at a character boundary to fit.
    void setMembers(const char* utf8);

    QdObject* copy() const override;
    const char* className() const override;

    // false: the members are the set; true: every character that is not a member.
    bool inverted = false;
    // The members one after another as UTF-8, NUL-terminated.
    char members[kMaxMemberBytes + 1] = {};

protected:
    ~QdCharacterSet() override;
};
