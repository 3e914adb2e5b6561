/*
 * Checks how a document's optional content settings decide which layers and membership
 * dictionaries are visible, and how the order array becomes a tree for display. Each test writes a
 * small PDF with a chosen properties dictionary, opens it, and fills the set from the document.
 * The tests then ask for an object's visibility by reference, which gives two answers: whether the
 * set understands the object, and whether it is visible. Broken, looping or very deep input must
 * end with a reported error and a usable result, and a large document checks lookups by reference.
 */
#include "pdf/reader/PdfOptionalContentSet.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DocumentTestSupport.h"
#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"
#include "pdf/reader/PdfObjectValue.h"

namespace pdf_optional_content_set_test {

namespace {

// One code for each character, which holds for the plain ASCII names used here.
std::vector<uint32_t> codes(const std::string& text) {
    return std::vector<uint32_t>(text.begin(), text.end());
}

PdfObjectValue reference(int number) {
    PdfObjectValue value;
    value.initRef(number, 0);
    return value;
}

// Layers A (10, off), B (11) and C (12); further objects from 20.
class OptionalContentTest : public testing::Test {
protected:
    // Writes the fixed layers with the given properties and further objects, then fills the set.
    // Empty properties leave the entry out of the catalog altogether. The numbers of further
    // objects must keep clear of 1 to 3 and 10 to 13.
    void open(const std::string& properties, const std::map<int, std::string>& objects = {}) {
        PdfFileBuilder builder;
        builder.addObject(
            1, "<</Type /Catalog /Pages 2 0 R" + (properties.empty() ? "" : " /OCProperties " + properties) + ">>");
        builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
        builder.addObject(3, kOnePage);
        builder.addObject(10,
                          "<</Type /OCG /Name (A) /Usage <</View <</ViewState /ON>> /Print <</PrintState /OFF>>>>>>");
        builder.addObject(11, "<</Type /OCG /Name <FEFF0042>>>");
        builder.addObject(12, "<</Type /OCG /Name (C)>>");
        builder.addObject(13, "<</Type /OCG>>");
        // Size has to be one more than the highest object number: 14 for object 13, and 41 once an
        // object 40 is added.
        int size = 14;
        for (const auto& [number, body] : objects) {
            builder.addObject(number, body);
            size = std::max(size, number + 1);
        }
        builder.addXRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
        document = openDocument(folder, builder.bytes());
        ASSERT_TRUE(document->isOk());
        set.initWithDocument(document.get());
    }

    // Whether the set understands object `number`, and its visibility.
    std::pair<bool, bool> visibility(int number) {
        // Starts as false, so an object the set does not understand shows as {false, false} unless
        // the set writes to it.
        bool visible = false;
        const bool known = set.isObjectVisible(reference(number), visible);
        return {known, visible};
    }

    // Destruction runs from the bottom up: the set goes before the document it was filled from,
    // and the document before its folder.
    TemporaryFolder folder;
    PdfErrorCapture errors;
    std::unique_ptr<PdfCoreDocument> document;
    PdfOptionalContentSet set;
};

// Two dictionaries are left open here, so a test can add entries such as Order before closing both
// with >>>>. The lists hold bad entries on purpose: 13 has no name, 99 is not a reference, and 30
// in OFF is no listed group.
constexpr const char* kLayers = "<</OCGs [10 0 R 11 0 R 12 0 R 13 0 R 99] /D <</OFF [10 0 R 30 0 R]";

TEST_F(OptionalContentTest, ReadsLayersAndTheirDefaultStates) {
    open(std::string(kLayers) + ">>>>");
    // Five entries are listed, but 13 and 99 make no layer, which leaves A, B and C.
    ASSERT_EQ(set.layerCount(), 3);
    EXPECT_EQ(set.layerAt(0).name, codes("A"));
    EXPECT_EQ(set.layerAt(0).viewState, PdfContentLayer::On);
    EXPECT_EQ(set.layerAt(0).printState, PdfContentLayer::Off);
    EXPECT_FALSE(set.layerAt(0).on);
    // B's name is written as UTF-16 with a byte order mark, <FEFF0042>, and must come out as the
    // single code 0x42.
    EXPECT_EQ(set.layerAt(1).name, codes("B"));
    EXPECT_EQ(set.layerAt(1).viewState, PdfContentLayer::NotGiven);
    EXPECT_TRUE(set.layerAt(1).on);
    EXPECT_EQ(set.findLayer(12, 0), &set.layerAt(2));
    // The generation is part of the reference, so 12 1 R names no layer although 12 0 R does.
    EXPECT_EQ(set.findLayer(12, 1), nullptr);
    EXPECT_EQ(errors.count("Missing or invalid Name in OCG"), 1);
    EXPECT_EQ(errors.count("Invalid OCG reference in OFF array in default viewing OCCD"), 1);
    EXPECT_EQ(visibility(10), std::make_pair(true, false));
    EXPECT_EQ(visibility(11), std::make_pair(true, true));
    // Without an Order array there is still a root, just an empty one.
    ASSERT_NE(set.displayRoot(), nullptr);
    EXPECT_TRUE(set.displayRoot()->children.empty());
}

struct Membership {
    const char* dictionary;
    bool visible;
};

TEST_F(OptionalContentTest, MembershipDictionariesFollowTheirPolicy) {
    // A is off, B and C are on. Without P one group that is on is enough, so [A B] shows and [A]
    // hides. VE takes precedence over OCGs: Or of A and Not B is false, and hides the content
    // although B alone in OCGs would show it.
    const Membership cases[] = {
        {"<</Type /OCMD /OCGs [10 0 R 11 0 R]>>", true},
        {"<</Type /OCMD /OCGs [10 0 R]>>", false},
        {"<</Type /OCMD /OCGs 10 0 R /P /AnyOff>>", true},
        {"<</Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn>>", false},
        {"<</Type /OCMD /OCGs [11 0 R 12 0 R] /P /AllOn>>", true},
        {"<</Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOff>>", false},
        {"<</Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOff>>", true},
        // Entries that are not groups count for nothing; a dictionary
        // without any group has no effect.
        {"<</Type /OCMD /OCGs [40 0 R 41 0 R null] /P /AnyOn>>", true},
        {"<</Type /OCMD /OCGs [40 0 R 10 0 R] /P /AnyOn>>", false},
        {"<</Type /OCMD /OCGs [] /P /AllOff>>", true},
        {"<</Type /OCMD>>", true},
        // A group the configuration does not list (13 has no Name) is on.
        {"<</Type /OCMD /OCGs 13 0 R>>", true},
        {"<</Type /OCMD /OCGs [13 0 R] /P /AllOff>>", false},
        {"<</Type /OCMD /OCGs [10 0 R 13 0 R] /P /AllOn>>", false},
        {"<</Type /OCMD /OCGs [10 0 R 13 0 R] /P /AnyOn>>", true},
        {"<</Type /OCMD /VE [/Or 10 0 R [/Not 11 0 R]] /OCGs [11 0 R]>>", false},
        {"<</Type /OCMD /VE [/And 11 0 R [/Not 10 0 R]]>>", true},
        {"<</Type /OCMD /VE [/Not 10 0 R 11 0 R]>>", true},
        {"<</Type /OCMD /VE [/And 11 0 R 13 0 R]>>", true},
        {"<</Type /OCMD /VE [/Not 13 0 R]>>", false},
    };
    std::map<int, std::string> objects;
    // Case i becomes object 20 + i, so the 20 cases fill 20 to 39. One more would collide with
    // object 40 below, which serves as the entry that is no group; 41 does not exist at all.
    for (size_t i = 0; i < std::size(cases); ++i) objects[20 + static_cast<int>(i)] = cases[i].dictionary;
    objects[40] = "<</Type /Other>>";
    open(std::string(kLayers) + ">>>>", objects);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(visibility(20 + static_cast<int>(i)), std::make_pair(true, cases[i].visible)) << cases[i].dictionary;
    }
    // Only the Not with two operands is malformed. It is reported, and its content stays visible.
    EXPECT_EQ(errors.count("Invalid optional content visibility expression"), 1);
    // Neither a group nor a membership dictionary, so the set has no say over it.
    EXPECT_EQ(visibility(40).first, false);
    bool visible = true;
    PdfObjectValue null;
    null.initNull();
    EXPECT_FALSE(set.isObjectVisible(null, visible));
}

// Every marked-content sequence of a page asks for its layer, and some
// documents have tens of thousands of layers.
TEST_F(OptionalContentTest, ManyLayersAreFoundByTheirReferences) {
    constexpr int kLayerCount = 20000;
    constexpr int kFirstLayer = 100;
    // 50 rounds over 20000 layers are a million queries. A search through the list would average
    // about 10000 comparisons for each, some ten billion in all, and make the test very slow.
    constexpr int kQueryRounds = 50;
    std::vector<std::pair<int, std::string>> layers;
    std::string groups;
    std::string off;
    for (int number = kFirstLayer; number < kFirstLayer + kLayerCount; ++number) {
        layers.emplace_back(number, "<</Type /OCG /Name (L" + std::to_string(number) + ")>>");
        groups += std::to_string(number) + " 0 R ";
        // Every third layer is off, the first of them 102, so the expected answer can be worked
        // out from the number alone.
        if (number % 3 == 0) off += std::to_string(number) + " 0 R ";
    }
    // Listed again at the end: still the first layer of that reference.
    groups += std::to_string(kFirstLayer) + " 0 R";
    PdfFileBuilder builder;
    builder.addObject(
        1, "<</Type /Catalog /Pages 2 0 R /OCProperties <</OCGs [" + groups + "] /D <</OFF [" + off + "]>>>>>>");
    builder.addObject(2, kOnePageTree);
    builder.addObject(3, kOnePage);
    // One object stream keeps opening the document quick.
    builder.addObjectStream(4, layers);
    // Objects inside an object stream can be located only through a cross-reference stream, not
    // through a classic table.
    builder.addXRefStream(5, "/Root 1 0 R");
    document = openDocument(folder, builder.bytes());
    ASSERT_TRUE(document->isOk());
    set.initWithDocument(document.get());

    // The repeated entry gets a layer of its own, hence the + 1, yet a lookup by its reference
    // must return the one at index 0.
    ASSERT_EQ(set.layerCount(), kLayerCount + 1);
    EXPECT_EQ(set.findLayer(kFirstLayer, 0), &set.layerAt(0));
    EXPECT_EQ(set.findLayer(kFirstLayer + 1, 1), nullptr) << "another generation";
    // Layers run from 100 to 20099, so 20100 is the first number past the end.
    EXPECT_EQ(set.findLayer(kFirstLayer + kLayerCount, 0), nullptr);
    // Counting misses keeps a failure to one message instead of up to a million.
    int wrong = 0;
    for (int round = 0; round < kQueryRounds; ++round) {
        for (int number = kFirstLayer; number < kFirstLayer + kLayerCount; ++number) {
            if (visibility(number) != std::make_pair(true, number % 3 != 0)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(OptionalContentTest, DeepOrSelfReferencingExpressionsEndVisible) {
    std::string nested = "10 0 R";
    // Evaluated in full, 60 nested Ands around A, which is off, would give false. Visible is
    // therefore the sign that the depth limit ended the evaluation.
    for (int i = 0; i < 60; ++i) nested = "[/And " + nested + "]";
    open(std::string(kLayers) + ">>>>", {{20, "<</Type /OCMD /VE " + nested + ">>"},
                                         {21, "<</Type /OCMD /VE 22 0 R>>"},
                                         {22, "[/Or 22 0 R 22 0 R 22 0 R 22 0 R]"}});
    EXPECT_EQ(visibility(20), std::make_pair(true, true));
    EXPECT_EQ(errors.count("Loop detected in optional content visibility expression"), 1);
    // Cleared so that the count below belongs to the second expression alone.
    errors.clear();
    EXPECT_EQ(visibility(21), std::make_pair(true, true));
    // Object 22 names itself four times. One report shows that evaluation stops at the first loop
    // and does not branch into the other operands at each level.
    EXPECT_EQ(errors.count("Loop detected in optional content visibility expression"), 1);
}

TEST_F(OptionalContentTest, OrderArraysBuildTheLayerTree) {
    open(std::string(kLayers) + " /Order [10 0 R [11 0 R 12 0 R] (Group) [(Label) 12 0 R] 11 0 R []]>>>>");
    const PdfDisplayNode& root = *set.displayRoot();
    // The three nodes are A, Label and B. An array after a layer holds that layer's children, and
    // one that starts with a string becomes a node with that name; the loose (Group) and the empty
    // array add nothing at this level.
    ASSERT_EQ(root.children.size(), 3u);
    const PdfDisplayNode& a = *root.children[0];
    EXPECT_EQ(a.layer, set.findLayer(10, 0));
    ASSERT_EQ(a.children.size(), 2u);
    // C appears here under A and again under Label: a layer may stand in the tree more than once.
    EXPECT_EQ(a.children[1]->name, codes("C"));
    EXPECT_EQ(root.children[1]->name, codes("Label"));
    EXPECT_EQ(root.children[1]->children.size(), 1u);
    EXPECT_TRUE(root.children[2]->children.empty());
}

TEST_F(OptionalContentTest, SelfReferencingOrderArraysEnd) {
    // The array names itself twice after layer A. The walk has to end, and what was read before
    // the loop must remain, so the root is not empty.
    open(std::string(kLayers) + " /Order 20 0 R>>>>", {{20, "[10 0 R 20 0 R 20 0 R]"}});
    // How often the loop is met depends on how far the walk goes down, so only a lower bound is
    // checked.
    EXPECT_GE(errors.count("Loop detected in optional content order"), 1);
    ASSERT_NE(set.displayRoot(), nullptr);
    EXPECT_FALSE(set.displayRoot()->children.empty());
}

// Without a configuration every group is on and no membership dictionary
// hides anything, not even one that asks for a group to be off.
TEST_F(OptionalContentTest, WithoutPropertiesNothingIsOptional) {
    open("", {{20, "<</Type /OCMD /OCGs [10 0 R]>>"}, {21, "<</Type /OCMD /VE [/Not 10 0 R]>>"}});
    EXPECT_EQ(set.layerCount(), 0);
    // The set claims none of these objects, not even the group itself, and leaves visibility to
    // the caller.
    for (int number : {10, 20, 21}) EXPECT_EQ(visibility(number).first, false) << number;
    ASSERT_NE(set.displayRoot(), nullptr);
    // Groups are listed but the D entry is absent. That is reported, unlike the case above with no
    // properties at all.
    open("<</OCGs [10 0 R]>>");
    EXPECT_EQ(errors.count("Missing or invalid default viewing OCCD"), 1);
}

}  // namespace

}  // namespace pdf_optional_content_set_test
