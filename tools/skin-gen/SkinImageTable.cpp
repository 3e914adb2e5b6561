/*
 * Holds the list of pictures the skin is made of, as data: where each goes, its size, the kind of
 * drawing and its colours. One function builds the list from a literal table and then appends the
 * menu backgrounds that two folders share; the accessor keeps the result for the rest of the run.
 * The painter reads more than the size and colours from a row, since file names also select the
 * button state, the spinner frame or the shadow's side. The colours and name lists are globals of
 * this file, so the first call must come after they are initialised.
 */
#include "SkinImageTable.h"

namespace {

// The palette. The accent is the combo box outline; the selection blue is
// the menus' fallback selection fill.
const QColor kAccent(55, 141, 192);
// Fill of the selected menu entry, list row and combo box item. The first two take kSelectionEdge
// as border, the combo box item takes the accent.
const QColor kSelection(213, 231, 242);
const QColor kSelectionEdge(163, 203, 230);
// Its grey value is 233, well above the limit of 170 in the painter's inkOn, so glyphs on it are
// dark. kLightFace, at 220, gets dark glyphs too.
const QColor kCaptionFace(232, 234, 238);
const QColor kLightFace(214, 222, 230);
const QColor kMenuStrip(245, 245, 248);
const QColor kDivider(226, 228, 232);
// Besides marking failure, quitting, deleting and cancelling, this is the band colour of the PDF
// document pictures, so a change shows in both roles.
const QColor kRed(214, 69, 65);
const QColor kGreen(76, 175, 80);
// The grey value is 169, just under the painter's limit of 170 for white glyphs. A slightly
// lighter amber would turn the glyphs on the folder and star icons dark.
const QColor kAmber(232, 165, 45);
const QColor kGrey(150, 156, 164);
const QColor kTeal(38, 150, 140);
const QColor kViolet(110, 100, 180);
// Band colour of the docx pictures in the list, its menu and the combo box, which keeps one format
// in one colour; the web site icon uses it as well.
const QColor kWordBlue(43, 87, 154);
const QColor kTextGrey(110, 120, 130);
const QColor kHtmlOrange(227, 120, 40);
const QColor kWhite(255, 255, 255);

// These are file names and also the keys buttonStateOfName looks up. A state name it doesn't know
// is painted like "normal", without an error. The order has no effect on the pictures, as each is
// painted on its own.
const std::vector<std::string> kFourStates{"normal", "hover", "down", "disable"};
// For sets that have no disabled picture, such as the window's close and minimise buttons.
const std::vector<std::string> kThreeStates{"normal", "hover", "down"};

// The background images shared by the application menu and the row menu,
// drawn in nine parts with margins of 2.
void addMenuImages(std::vector<ImageSet>& sets, const std::string& folder) {
    sets.push_back({folder, {"menu_left_bg"}, {24, 24}, Picture::MenuStrip, Glyph::None, kMenuStrip, kDivider});
    // The empty edge is an invalid QColor, which paintFrame takes as "no border"; a colour here
    // would add an outline.
    sets.push_back({folder, {"menu_right_bg"}, {24, 24}, Picture::Frame, Glyph::None, kWhite, {}});
    sets.push_back({folder, {"menu_selected"}, {24, 24}, Picture::Frame, Glyph::None, kSelection, kSelectionEdge});
    // Three pixels high so that the line has a middle row to sit on: 3 / 2 gives row 1, with one
    // row of white on either side.
    sets.push_back({folder, {"menu_separtor"}, {24, 3}, Picture::Separator, Glyph::None, kWhite, kDivider});
}

std::vector<ImageSet> makeSkinImageSets() {
    // Rows are filled by position in the order of ImageSet's fields, and a row may stop early: the
    // shadows give no glyph or colours and take the defaults. Several rows may share a folder, but
    // folder and name together make the file, so a name must not occur twice in one folder. Some
    // names carry meaning for the painter: spinner names must be numbers, shadow names one of
    // "up", "down", "left" and "right". The widths of the left and right shadows, 20 and 22, are
    // repeated as constants in paintShadow and have to change together with them.
    std::vector<ImageSet> sets{
        {"Caption/Exit", kThreeStates, {30, 30}, Picture::Button, Glyph::Cross, kCaptionFace},
        {"Caption/Min", kThreeStates, {30, 30}, Picture::Button, Glyph::Minus, kCaptionFace},
        {"Caption/Option", kThreeStates, {30, 30}, Picture::Button, Glyph::Bars, kCaptionFace},
        {"Caption/Max", kFourStates, {30, 30}, Picture::Button, Glyph::Square, kCaptionFace},
        {"Caption/menu", {"advanced"}, {16, 16}, Picture::Button, Glyph::Gear, kViolet},
        {"Caption/menu", {"manual"}, {16, 16}, Picture::Button, Glyph::Book, kTeal},
        {"Caption/menu", {"feedback"}, {16, 16}, Picture::Button, Glyph::Bubble, kGreen},
        {"Caption/menu", {"update"}, {16, 16}, Picture::Button, Glyph::Refresh, kAccent},
        {"Caption/menu", {"website"}, {16, 16}, Picture::Button, Glyph::Globe, kWordBlue},
        {"Caption/menu", {"followus"}, {16, 16}, Picture::Button, Glyph::Star, kAmber},
        {"Caption/menu", {"about"}, {16, 16}, Picture::Button, Glyph::Info, kAccent},
        {"Caption/menu", {"quit"}, {16, 16}, Picture::Button, Glyph::Power, kRed},
        {"CheckBox", kFourStates, {16, 16}, Picture::CheckBox, Glyph::Check, kAccent},
        {"Radio", kFourStates, {16, 16}, Picture::Radio, Glyph::None, kAccent},
        {"Settings", kFourStates, {68, 20}, Picture::Button, Glyph::Check, kAccent},
        {"ListCtrl/bk", {"item_bg_hover"}, {16, 53}, Picture::Frame, Glyph::None, {234, 244, 251}, {205, 228, 243}},
        {"ListCtrl/bk", {"item_bg_selected"}, {16, 53}, Picture::Frame, Glyph::None, kSelection, kSelectionEdge},
        {"ListCtrl/pdf", kThreeStates, {36, 36}, Picture::Document, Glyph::None, kRed},
        {"ListCtrl/docx", kFourStates, {36, 36}, Picture::Document, Glyph::None, kWordBlue},
        {"ListCtrl/txt", kFourStates, {36, 36}, Picture::Document, Glyph::None, kTextGrey},
        {"ListCtrl/html", kFourStates, {36, 36}, Picture::Document, Glyph::None, kHtmlOrange},
        {"ListCtrl/search", kFourStates, {14, 14}, Picture::Button, Glyph::Folder, kAmber},
        {"ListCtrl/remove", kThreeStates, {15, 15}, Picture::Round, Glyph::Cross, kGrey},
        {"ListCtrl/status", {"waiting"}, {14, 14}, Picture::Round, Glyph::Clock, kGrey},
        {"ListCtrl/status", {"success"}, {14, 14}, Picture::Round, Glyph::Check, kGreen},
        {"ListCtrl/status", {"failure"}, {14, 14}, Picture::Round, Glyph::Cross, kRed},
        {"ListCtrl/status", {"converting"}, {14, 14}, Picture::Round, Glyph::Refresh, kAccent},
        {"ListCtrl/status", {"1", "2", "3", "4", "5", "6"}, {14, 14}, Picture::Spinner, Glyph::None, kAccent},
        {"ListCtrl/Menu", {"delete"}, {16, 16}, Picture::Button, Glyph::Trash, kRed},
        {"ListCtrl/Menu", {"pdf"}, {16, 16}, Picture::Document, Glyph::None, kRed},
        {"ListCtrl/Menu", {"dir"}, {16, 16}, Picture::Button, Glyph::Folder, kAmber},
        {"ListCtrl/Menu", {"docx"}, {16, 16}, Picture::Document, Glyph::None, kWordBlue},
        {"ListCtrl/Menu", {"dir-output"}, {16, 16}, Picture::Button, Glyph::Export, kAmber},
        {"NoItemUI", {"default_pdf"}, {100, 100}, Picture::Document, Glyph::None, kRed},
        {"NoItemUI", {"default_eye"}, {64, 64}, Picture::Round, Glyph::Eye, {225, 229, 234}},
        {"NoItemUI/AddFiles", {"normal_2", "hover_2", "down_2"}, {96, 22}, Picture::Button, Glyph::Plus, kAccent},
        {"Option/Brown", kFourStates, {64, 24}, Picture::Button, Glyph::Dots, kLightFace},
        {"Option/Reveal", kFourStates, {64, 24}, Picture::Button, Glyph::Export, kLightFace},
        {"Option/Preference", kFourStates, {24, 24}, Picture::Button, Glyph::Gear, kLightFace},
        {"Option/ComboBox", {"docx"}, {18, 18}, Picture::Document, Glyph::None, kWordBlue},
        {"Option/ComboBox", {"txt"}, {18, 18}, Picture::Document, Glyph::None, kTextGrey},
        {"Option/ComboBox", {"earth"}, {18, 18}, Picture::Round, Glyph::Globe, kAccent},
        {"Option/ComboBox",
         {"frameBorderEffect_normalDraw"},
         {24, 24},
         Picture::Frame,
         Glyph::None,
         kWhite,
         {171, 173, 179}},
        {"Option/ComboBox",
         {"frameBorderEffect_mouseDownDraw"},
         {24, 24},
         Picture::Frame,
         Glyph::None,
         kWhite,
         kAccent},
        {"Option/ComboBox",
         {"frameBorderEffect_mouseDownDraw2"},
         {24, 24},
         Picture::Frame,
         Glyph::None,
         {246, 250, 253},
         kAccent},
        {"Option/ComboBox",
         {"inputbtn_normal", "inputbtn_highlight", "inputbtn_down", "inputbtn_disable"},
         {16, 16},
         Picture::Button,
         Glyph::Chevron,
         kCaptionFace},
        {"Option/ComboBox", {"listitem_select"}, {24, 24}, Picture::Frame, Glyph::None, kSelection, kAccent},
        {"Shadow", {"up"}, {807, 21}, Picture::Shadow},
        {"Shadow", {"down"}, {807, 23}, Picture::Shadow},
        {"Shadow", {"left"}, {20, 560}, Picture::Shadow},
        {"Shadow", {"right"}, {22, 560}, Picture::Shadow},
        {"Status/AddFiles", kFourStates, {96, 32}, Picture::Button, Glyph::Plus, kLightFace},
        {"Status/Remove", kFourStates, {96, 32}, Picture::Button, Glyph::Minus, kLightFace},
        {"Status/CleanAll", kFourStates, {96, 32}, Picture::Button, Glyph::Trash, kLightFace},
        {"Status/OptionPanel", kFourStates, {24, 24}, Picture::Button, Glyph::Bars, kLightFace},
        {"Status/Convert", kFourStates, {120, 36}, Picture::Button, Glyph::Arrow, kAccent},
        {"Status/Convert", {"cancel", "cancel-disable"}, {120, 36}, Picture::Button, Glyph::Stop, kRed},
        {"Status/SuperLink", kThreeStates, {80, 20}, Picture::Button, Glyph::Link, kLightFace},
        {"decrypt", {"bk"}, {450, 215}, Picture::Backdrop, Glyph::Lock, kAccent},
        // The application's own pictures: the window icon, the caption bar's
        // icon and the about box's logo.
        {"App", {"icon"}, {256, 256}, Picture::Button, Glyph::PageArrow, kAccent},
        {"App", {"caption_icon"}, {24, 24}, Picture::Button, Glyph::PageArrow, kAccent},
        {"App", {"about_logo"}, {64, 64}, Picture::Button, Glyph::PageArrow, kAccent},
    };
    // Both folders already have icon rows in the table above. The four background names differ
    // from those icons' names, so nothing in either folder is listed twice.
    addMenuImages(sets, "Caption/menu");
    addMenuImages(sets, "ListCtrl/Menu");
    return sets;
}

}  // namespace

// The list is built on the first call, and the language makes that initialisation run once even
// with several threads. Later calls return the same vector, so references into it stay valid until
// the program's static objects are destroyed.
const std::vector<ImageSet>& skinImageSets() {
    static const std::vector<ImageSet> sets = makeSkinImageSets();
    return sets;
}
