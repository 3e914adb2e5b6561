// Link actions, destinations, file entries and URI completion, read
// from objects written in PDF syntax.
#include "pdf/reader/LinkAction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PdfErrorCapture.h"
#include "ReaderTestSupport.h"
#include "pdf/reader/PdfArrayObject.h"

namespace link_action_test {

namespace {

// Objects that the values below refer to: 6 is a destination array, 7 a
// destination kind, 9 a movie annotation.
class LinkObjects : public InMemoryDocument {
public:
    // Indirect references in the cases below can only resolve to these objects, so a new row with
    // another number needs its object added here first.
    LinkObjects() {
        addObject(5, "<</Type /Page>>");
        // As /D 6 0 R this must be followed to the array itself, whose index 0 then reads as page
        // 1.
        addObject(6, "[0 /Fit]");
        // Lets the case [1 7 0 R] show that the kind of a destination may itself be an indirect
        // reference.
        addObject(7, "/FitB");
        addObject(9, "<</Subtype /Movie>>");
    }

    // Passing this as the document is what lets references inside the text be looked up among the
    // objects added by the constructor.
    PdfObjectValue parse(const std::string& text) {
        PdfObjectValue value;
        parserOver(text, this)->readObject(value);
        return value;
    }
};

// Copies by length rather than up to a terminator, so a zero byte would not cut the text short. A
// null pointer gives "(none)", which keeps a missing string apart from an empty one.
std::string bytesOf(const PdfByteString* text) {
    return text ? std::string(text->data(), text->length()) : "(none)";
}

// An explicit destination wins and the name is used only when there is none. With both null the
// result is "name (none)".
std::string destinationText(const PdfLinkDestination* destination, const PdfByteString* name) {
    if (!destination) return "name " + bytesOf(name);
    // Asked first because a destination holds either a reference or a number, and pageNumber() is
    // printed only for the second.
    if (destination->isPageReference())
        return "ref " + std::to_string(destination->pageReference().number) + " " +
               std::to_string(destination->pageReference().generation);
    // The number counts from one while the array holds an index from zero: [3 /XYZ null 700 0]
    // prints "page 4".
    return "page " + std::to_string(destination->pageNumber());
}

// What an action holds, in a few words.
std::string summary(const LinkAction* action) {
    // A refused action comes back as null, so the tables expect the word "null" for it.
    if (!action) return "null";
    // The casts below are unchecked and rest on kind() matching the concrete class. There is no
    // default label, so a compiler that checks enum switches can point out a kind that is not
    // handled.
    switch (action->kind()) {
        case LinkActionKind::GoTo: {
            const auto* goTo = static_cast<const LinkGoTo*>(action);
            return "goto " + destinationText(goTo->destination(), goTo->namedDestination());
        }
        case LinkActionKind::GoToR: {
            const auto* goToR = static_cast<const LinkGoToR*>(action);
            return "gotor " + bytesOf(goToR->fileName()) + " " +
                   destinationText(goToR->destination(), goToR->namedDestination());
        }
        case LinkActionKind::Launch: {
            const auto* launch = static_cast<const LinkLaunch*>(action);
            return "launch " + bytesOf(launch->fileName()) + " " + bytesOf(launch->parameters());
        }
        case LinkActionKind::URI:
            return "uri " + bytesOf(static_cast<const LinkURI*>(action)->uri());
        case LinkActionKind::Named:
            return "named " + bytesOf(static_cast<const LinkNamed*>(action)->name());
        // Either key of a movie action may be absent: without Annot the number prints as -1,
        // without T the title prints as "(none)".
        case LinkActionKind::Movie: {
            const auto* movie = static_cast<const LinkMovie*>(action);
            return "movie " + std::to_string(movie->annotationReference().number) + " " + bytesOf(movie->title());
        }
        // An unsupported type such as JavaScript is still an action, not a refusal: it keeps its
        // type name and raises no report.
        case LinkActionKind::Unknown:
            return "unknown " + bytesOf(static_cast<const LinkUnknown*>(action)->type());
    }
    return "?";
}

// The expected text is in the form summary() builds. A null report means that nothing at all may
// be reported, which also holds for one refusal, the Named action whose N is a string.
struct ActionCase {
    const char* action;
    const char* baseUri;  // null: none
    const char* expected;
    const char* report;  // the one report expected, or null
};

TEST(LinkActionTest, ParsesEachKindOfActionAndRefusesBadOnes) {
    // GoTo rows cover the forms /D may take: array, reference to an array, string and name. Launch
    // rows show that file and parameters can come from the Win dictionary, which needs F: with P
    // alone the action is refused.
    const ActionCase cases[] = {
        {"<</S /GoTo /D [3 /XYZ null 700 0]>>", nullptr, "goto page 4", nullptr},
        {"<</S /GoTo /D [5 0 R /Fit]>>", nullptr, "goto ref 5 0", nullptr},
        {"<</S /GoTo /D 6 0 R>>", nullptr, "goto page 1", nullptr},
        {"<</S /GoTo /D (chapter.1)>>", nullptr, "goto name chapter.1", nullptr},
        {"<</S /GoTo /D /chapter.2>>", nullptr, "goto name chapter.2", nullptr},
        {"<</S /GoTo>>", nullptr, "null", "Illegal annotation destination"},
        {"<</S /GoTo /D [2 /Bogus]>>", nullptr, "null", "Unknown annotation destination type"},
        {"<</S /GoToR /F (other.pdf) /D [0 /Fit]>>", nullptr, "gotor other.pdf page 1", nullptr},
        {"<</S /GoToR /F <</Type /Filespec /F (dir/b.pdf)>> /D (intro)>>", nullptr, "gotor dir\\b.pdf name intro",
         nullptr},
        {"<</S /GoToR /F (x.pdf) /D 5>>", nullptr, "null", "Illegal annotation destination"},
        {"<</S /GoToR /F (x.pdf) /D [0]>>", nullptr, "null", "Annotation destination array is too short"},
        {"<</S /GoToR /D (intro)>>", nullptr, "null", "Illegal file spec in link"},
        {"<</S /Launch /F (/c/tools/run.exe)>>", nullptr, "launch c:\\tools\\run.exe (none)", nullptr},
        {"<</S /Launch /Win <</F (run.exe) /P (-q file)>>>>", nullptr, "launch run.exe -q file", nullptr},
        {"<</S /Launch /Win <</P (-q)>>>>", nullptr, "null", "Bad launch-type link action"},
        {"<</S /Launch>>", nullptr, "null", "Bad launch-type link action"},
        {"<</S /URI /URI (www.example.org)>>", nullptr, "uri http://www.example.org", nullptr},
        {"<</S /URI /URI (/a/b.html)>>", "http://host.org", "uri http://host.org/a/b.html", nullptr},
        {"<</S /URI /URI /name>>", nullptr, "null", "Illegal URI-type link"},
        {"<</S /Named /N /NextPage>>", nullptr, "named NextPage", nullptr},
        {"<</S /Named /N (NextPage)>>", nullptr, "null", nullptr},
        {"<</S /Movie /Annot 9 0 R>>", nullptr, "movie 9 (none)", nullptr},
        {"<</S /Movie /T (clip)>>", nullptr, "movie -1 clip", nullptr},
        {"<</S /Movie>>", nullptr, "null", "Movie action is missing both the Annot and T keys"},
        {"<</S /JavaScript /JS (app.alert(1))>>", nullptr, "unknown JavaScript", nullptr},
        {"<</Type /Action>>", nullptr, "null", "Bad annotation action"},
        {"<</S (GoTo) /D [0 /Fit]>>", nullptr, "null", "Bad annotation action"},
        {"(not an action)", nullptr, "null", "Bad annotation action"},
    };
    for (const ActionCase& test : cases) {
        // Every row runs through the same expectations, so the action text is added to failure
        // messages to tell which row failed.
        SCOPED_TRACE(test.action);
        LinkObjects objects;
        // Made anew for each row, so that the count below covers the reports of this row alone.
        PdfErrorCapture errors;
        // The optional owns the base string for the whole row, since the parser gets only a
        // pointer to it. An empty optional becomes a null pointer, meaning no base.
        const std::optional<PdfByteString> base =
            test.baseUri ? std::optional<PdfByteString>(PdfByteString(test.baseUri)) : std::nullopt;
        const std::unique_ptr<LinkAction> action =
            LinkAction::parseAction(objects.parse(test.action), base ? &*base : nullptr);
        EXPECT_EQ(summary(action.get()), test.expected);
        // Refusal has to show as null, so an action that is returned but not ok fails here.
        if (action) {
            EXPECT_TRUE(action->isOk());
        }
        // An assertion rather than an expectation, because errors()[0] is read next and must
        // exist. A failure ends the whole test, so later rows do not run.
        ASSERT_EQ(errors.errors().size(), test.report ? 1u : 0u);
        if (test.report) {
            EXPECT_EQ(errors.errors()[0].message, test.report);
        }
    }
}

TEST(LinkActionTest, ReportsInTheirCategories) {
    LinkObjects objects;
    PdfErrorCapture errors;
    // The order of these two calls matters: the checks below find the Movie report at index 0 and
    // the Launch report at index 1.
    EXPECT_EQ(LinkAction::parseAction(objects.parse("<</S /Movie>>"), nullptr), nullptr);
    EXPECT_EQ(LinkAction::parseAction(objects.parse("<</S /Launch>>"), nullptr), nullptr);
    ASSERT_EQ(errors.errors().size(), 2u);
    EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::SyntaxError);
    EXPECT_EQ(errors.errors()[1].category, PdfErrorCategory::SyntaxWarning);
    EXPECT_EQ(errors.errors()[1].position, -1);
}

// parseDestination takes the bare destination, without an action dictionary around it, and wraps
// it in a GoTo action that summary() can print.
TEST(LinkActionTest, ParseDestinationGivesAGoToOrNothing) {
    LinkObjects objects;
    PdfErrorCapture errors;
    EXPECT_EQ(summary(LinkAction::parseDestination(objects.parse("[5 0 R /XYZ 0 0 0]")).get()), "goto ref 5 0");
    EXPECT_EQ(summary(LinkAction::parseDestination(objects.parse("(toc)")).get()), "goto name toc");
    // The two refusals differ in their message. Here the array is accepted as a form but its first
    // element is no page, while 42 below is no form of destination at all. Each message is
    // therefore expected once.
    EXPECT_EQ(LinkAction::parseDestination(objects.parse("[(p) /Fit]")), nullptr);
    EXPECT_EQ(LinkAction::parseDestination(objects.parse("42")), nullptr);
    EXPECT_EQ(errors.count("Bad annotation destination"), 1);
    EXPECT_EQ(errors.count("Illegal annotation destination"), 1);
}

using Kind = PdfLinkDestination::Kind;

// Rows refused with a report other than the position one are compared only by ok and report; their
// remaining columns are never read.
struct DestinationCase {
    const char* array;
    bool ok;
    Kind kind;
    int page;  // 0 for a page reference
    // Listed in the order in which a FitR array gives them, so [0 /FitR 1 2 3.5 4] fills left 1,
    // bottom 2, right 3.5 and top 4. Values that the array does not set are expected to stay 0.
    double left, bottom, right, top, zoom;
    // These tell a given 0 from an absent value. In [3 /XYZ null 700 0] left and zoom are both 0,
    // but only zoom counts as changed.
    bool changeLeft, changeTop, changeZoom;
    const char* report;  // the one report expected, or null
};

TEST(LinkActionTest, ReadsDestinationArrays) {
    // A position that is not a number has different effects by kind. [0 /FitH /Top] falls back to
    // Fit and stays ok, whereas [0 /XYZ 10 /top] keeps its kind and is not ok. Values read before
    // the bad one remain: [0 /FitR 1 (x) 3 4] becomes Fit with left 1 still set.
    const DestinationCase cases[] = {
        {"[3 /XYZ null 700 0]", true, Kind::XYZ, 4, 0, 0, 0, 700, 0, false, true, true, nullptr},
        {"[0 /XYZ 10.5 20 1.5]", true, Kind::XYZ, 1, 10.5, 0, 0, 20, 1.5, true, true, true, nullptr},
        {"[0 /XYZ]", true, Kind::XYZ, 1, 0, 0, 0, 0, 0, false, false, false, nullptr},
        {"[0 /XYZ 10 /top]", false, Kind::XYZ, 1, 10, 0, 0, 0, 0, true, false, false,
         "Bad annotation destination position"},
        {"[5 0 R /FitH 500]", true, Kind::FitH, 0, 0, 0, 0, 500, 0, false, true, false, nullptr},
        {"[0 /FitH /Top]", true, Kind::Fit, 1, 0, 0, 0, 0, 0, false, false, false,
         "Bad annotation destination position"},
        {"[0 /FitH]", false, Kind::FitH, 1, 0, 0, 0, 0, 0, false, false, false,
         "Annotation destination array is too short"},
        {"[0 /FitV null]", true, Kind::FitV, 1, 0, 0, 0, 0, 0, false, false, false, nullptr},
        {"[0 /FitBH 9]", true, Kind::FitBH, 1, 0, 0, 0, 9, 0, false, true, false, nullptr},
        {"[0 /FitBV 8]", true, Kind::FitBV, 1, 8, 0, 0, 0, 0, true, false, false, nullptr},
        {"[0 /FitR 1 2 3.5 4]", true, Kind::FitR, 1, 1, 2, 3.5, 4, 0, true, true, false, nullptr},
        {"[0 /FitR 1 2 3]", false, Kind::FitR, 1, 0, 0, 0, 0, 0, false, false, false,
         "Annotation destination array is too short"},
        {"[0 /FitR 1 (x) 3 4]", true, Kind::Fit, 1, 1, 0, 0, 0, 0, true, false, false,
         "Bad annotation destination position"},
        {"[1 /FitB]", true, Kind::FitB, 2, 0, 0, 0, 0, 0, false, false, false, nullptr},
        {"[1 7 0 R]", true, Kind::FitB, 2, 0, 0, 0, 0, 0, false, false, false, nullptr},
        {"[0]", false, Kind::Fit, 0, 0, 0, 0, 0, 0, false, false, false, "Annotation destination array is too short"},
        {"[(p) /Fit]", false, Kind::Fit, 0, 0, 0, 0, 0, 0, false, false, false, "Bad annotation destination"},
        {"[1.0 /Fit]", false, Kind::Fit, 0, 0, 0, 0, 0, 0, false, false, false, "Bad annotation destination"},
        {"[0 /Zoom]", false, Kind::Fit, 1, 0, 0, 0, 0, 0, false, false, false, "Unknown annotation destination type"},
        {"[0 (Fit)]", false, Kind::Fit, 1, 0, 0, 0, 0, 0, false, false, false, "Unknown annotation destination type"},
        // Page numbers are one more than the index: the last index that has
        // a successor, and those that do not.
        {"[2147483646 /Fit]", true, Kind::Fit, 2147483647, 0, 0, 0, 0, 0, false, false, false, nullptr},
        {"[2147483647 /Fit]", false, Kind::Fit, 0, 0, 0, 0, 0, 0, false, false, false, "Bad annotation destination"},
        {"[-1 /Fit]", false, Kind::Fit, 0, 0, 0, 0, 0, 0, false, false, false, "Bad annotation destination"},
    };
    for (const DestinationCase& test : cases) {
        SCOPED_TRACE(test.array);
        LinkObjects objects;
        PdfErrorCapture errors;
        const PdfObjectValue array = objects.parse(test.array);
        // The array is dereferenced just below, so a row that does not parse as one must stop
        // here.
        ASSERT_TRUE(array.isArray());
        PdfLinkDestination destination;
        // Called directly, not through parseDestination, so that a destination that is not ok can
        // still be examined.
        destination.initWithArray(*array.arrayValue());
        EXPECT_EQ(destination.isOk(), test.ok);
        ASSERT_EQ(errors.errors().size(), test.report ? 1u : 0u);
        if (test.report) {
            EXPECT_EQ(errors.errors()[0].message, test.report);
        }
        // Rows without a report go on to the field checks, and so do those with a bad position,
        // since their partly filled fields are part of what is tested.
        if (test.report && std::string(test.report) != "Bad annotation destination position") continue;
        EXPECT_EQ(destination.kind(), test.kind);
        EXPECT_EQ(destination.isPageReference(), test.page == 0);
        if (test.page > 0) {
            EXPECT_EQ(destination.pageNumber(), test.page);
        }
        if (test.page == 0) {
            // The reference is fixed, so any row with page 0 that gets this far must point to 5 0
            // R.
            EXPECT_EQ(destination.pageReference(), (PdfObjectRef{5, 0}));
        }
        // Exact comparison of doubles works because fractions such as 10.5 and 3.5 have exact
        // binary forms. A row with 0.1 would depend on how the parser rounds.
        EXPECT_EQ(destination.left(), test.left);
        EXPECT_EQ(destination.bottom(), test.bottom);
        EXPECT_EQ(destination.right(), test.right);
        EXPECT_EQ(destination.top(), test.top);
        EXPECT_EQ(destination.zoom(), test.zoom);
        EXPECT_EQ(destination.changesLeft(), test.changeLeft);
        EXPECT_EQ(destination.changesTop(), test.changeTop);
        EXPECT_EQ(destination.changesZoom(), test.changeZoom);
    }
}

struct UriCase {
    const char* uri;
    const char* baseUri;  // null: none
    const char* expected;
};

TEST(LinkActionTest, CompletesRelativeUris) {
    const UriCase cases[] = {
        {"http://example.org/a", "http://base.org/", "http://example.org/a"},
        {"mailto:someone@example.org", "http://base.org/", "mailto:someone@example.org"},
        {"www.example.org/page", nullptr, "http://www.example.org/page"},
        {"www.example.org", "http://base.org/", "http://www.example.org"},
        {"/docs/a.html", "http://base.org", "http://base.org/docs/a.html"},
        {"/docs/a.html", "http://base.org/", "http://base.org/docs/a.html"},
        {"docs/a.html", "http://base.org", "http://base.org/docs/a.html"},
        {"x=1", "http://base.org/find?", "http://base.org/find?x=1"},
        // A colon after the first slash is no scheme.
        {"docs/a:b", "http://base.org/", "http://base.org/docs/a:b"},
        {"docs/a.html", nullptr, "docs/a.html"},
        {"docs/a.html", "", "docs/a.html"},
        {"", "http://base.org", "http://base.org/"},
    };
    for (const UriCase& test : cases) {
        // Names both inputs, because the same URI appears in several rows with different bases.
        SCOPED_TRACE(std::string(test.uri) + " under " + (test.baseUri ? test.baseUri : "no base"));
        // Built even when the row has no base; the call then gets null instead of its address. A
        // row with "" does pass the address, so null and empty bases are tested apart.
        const PdfByteString base(test.baseUri ? test.baseUri : "");
        const PdfByteString completed =
            LinkAction::completeUri(PdfByteString(test.uri), test.baseUri ? &base : nullptr);
        EXPECT_EQ(bytesOf(&completed), test.expected);
    }
}

struct FileSpecCase {
    const char* fileSpec;
    const char* expected;  // null: no name, reported
};

TEST(LinkActionTest, WritesFileEntriesAsWindowsPaths) {
    // A single letter as first component is a drive, so /c/dir gives c:\dir. Longer names and
    // digits are servers: /cd/x gives \\cd\x. Backslashes are escaped twice, once for C++ and once
    // for PDF, so (a\\\\/b) holds a\/b; the escaped slash belongs to the name and is kept, giving
    // a/b. In a dictionary DOS goes before F, unless it is no string.
    const FileSpecCase cases[] = {
        {"(/c/dir/file.pdf)", "c:\\dir\\file.pdf"},
        {"(/D)", "D:"},
        {"(/server/share/dir/f.pdf)", "\\\\server\\share\\dir\\f.pdf"},
        {"(/cd/x)", "\\\\cd\\x"},
        {"(/1/x)", "\\\\1\\x"},
        {"(/ser\\\\/ver/share)", "\\\\ser/ver\\share"},
        {"(//dir/f.pdf)", "\\dir\\f.pdf"},
        {"(/)", "/"},
        {"(dir/sub/f.pdf)", "dir\\sub\\f.pdf"},
        {"(a\\\\/b)", "a/b"},
        {"(plain.pdf)", "plain.pdf"},
        {"<</F (unix/f.pdf) /DOS (DOS.PDF)>>", "DOS.PDF"},
        {"<</F (unix/f.pdf) /DOS 3>>", "unix\\f.pdf"},
        {"<</UF (f.pdf)>>", nullptr},
        {"/f.pdf", nullptr},
        {"null", nullptr},
    };
    for (const FileSpecCase& test : cases) {
        SCOPED_TRACE(test.fileSpec);
        LinkObjects objects;
        PdfErrorCapture errors;
        const std::unique_ptr<PdfByteString> name = LinkAction::getFileSpecName(objects.parse(test.fileSpec));
        // A null name turns into "(none)" through bytesOf(), so rows that expect no name compare
        // against that text.
        EXPECT_EQ(bytesOf(name.get()), test.expected ? test.expected : "(none)");
        // Also checks that accepted entries do not raise this message.
        EXPECT_EQ(errors.count("Illegal file spec in link"), test.expected ? 0 : 1);
    }
}

}  // namespace

}  // namespace link_action_test
