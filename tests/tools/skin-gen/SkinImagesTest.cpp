// The skin image folder as the skinned controls load it: every file under
// its exact name (typos included) at its size at scale 1.0, nothing else;
// the pictures of one folder differ from each other; button states are
// lighter (hover), darker (down) and grey (disable); every picture but the
// shadows is opaque at its centre, and the shadows darken toward the window.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QString>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace skin_images_test {

namespace {

// Compares the skin pictures in the build folder with one table of folders, names and sizes. The
// table gives the tests their pictures: each row is loaded and measured, its paths are matched
// with what lies on disk, and the checks on differences, button states and centres walk the same
// rows. Button sets come from rows that list a standard group of states, plus a few added by hand,
// while the shadow test names its four sides itself. The pictures pass through one loader that
// gives them a single pixel format, so lightness, greyness and alpha are read alike. The tests
// share only constants and can run in any order.
const QString kImageFolder = QStringLiteral(QD_BINARY_DIR "/bin/Resources.bundle/Images");

// Pictures of one folder that share a size in pixels. A folder with several sizes takes several
// rows, as Caption/menu does with 16x16, 24x24 and 24x3.
struct ExpectedImages {
    std::string folder;
    std::vector<std::string> names;
    int width;
    int height;
};

// This list and the next also mark button sets: buttonSets() compares whole lists, so a row counts
// only when it has the same names in the same order.
const std::vector<std::string> kFourStates{"normal", "hover", "down", "disable"};
const std::vector<std::string> kThreeStates{"normal", "hover", "down"};
const std::vector<std::string> kMenuIcons{"advanced", "manual",   "feedback", "update",
                                          "website",  "followus", "about",    "quit"};
const std::vector<std::string> kRowMenuIcons{"delete", "pdf", "dir", "docx", "dir-output"};
const std::vector<std::string> kMenuBackgrounds{"menu_left_bg", "menu_right_bg", "menu_selected"};

// The rows copy the lists above, so those must stay defined before this table: constants of one
// source file are initialised from top to bottom. A name may stand only once per folder, even
// across rows, or the test for differences would compare a picture with itself and fail.
const std::vector<ExpectedImages> kFolderTable{
    {"Caption/Exit", kThreeStates, 30, 30},
    {"Caption/Min", kThreeStates, 30, 30},
    {"Caption/Option", kThreeStates, 30, 30},
    {"Caption/Max", kFourStates, 30, 30},
    {"Caption/menu", kMenuIcons, 16, 16},
    {"Caption/menu", kMenuBackgrounds, 24, 24},
    {"Caption/menu", {"menu_separtor"}, 24, 3},
    {"CheckBox", kFourStates, 16, 16},
    {"Radio", kFourStates, 16, 16},
    {"Settings", kFourStates, 68, 20},
    {"ListCtrl/bk", {"item_bg_hover", "item_bg_selected"}, 16, 53},
    {"ListCtrl/pdf", kThreeStates, 36, 36},
    {"ListCtrl/docx", kFourStates, 36, 36},
    {"ListCtrl/txt", kFourStates, 36, 36},
    {"ListCtrl/html", kFourStates, 36, 36},
    {"ListCtrl/search", kFourStates, 14, 14},
    {"ListCtrl/remove", kThreeStates, 15, 15},
    {"ListCtrl/status", {"waiting", "success", "failure", "converting", "1", "2", "3", "4", "5", "6"}, 14, 14},
    {"ListCtrl/Menu", kRowMenuIcons, 16, 16},
    {"ListCtrl/Menu", kMenuBackgrounds, 24, 24},
    {"ListCtrl/Menu", {"menu_separtor"}, 24, 3},
    {"NoItemUI", {"default_pdf"}, 100, 100},
    {"NoItemUI", {"default_eye"}, 64, 64},
    {"NoItemUI/AddFiles", {"normal_2", "hover_2", "down_2"}, 96, 22},
    {"Option/Brown", kFourStates, 64, 24},
    {"Option/Reveal", kFourStates, 64, 24},
    {"Option/Preference", kFourStates, 24, 24},
    {"Option/ComboBox", {"docx", "txt", "earth"}, 18, 18},
    {"Option/ComboBox",
     {"frameBorderEffect_normalDraw", "frameBorderEffect_mouseDownDraw", "frameBorderEffect_mouseDownDraw2",
      "listitem_select"},
     24,
     24},
    {"Option/ComboBox", {"inputbtn_normal", "inputbtn_highlight", "inputbtn_down", "inputbtn_disable"}, 16, 16},
    {"Shadow", {"up"}, 807, 21},
    {"Shadow", {"down"}, 807, 23},
    {"Shadow", {"left"}, 20, 560},
    {"Shadow", {"right"}, 22, 560},
    {"Status/AddFiles", kFourStates, 96, 32},
    {"Status/Remove", kFourStates, 96, 32},
    {"Status/CleanAll", kFourStates, 96, 32},
    {"Status/OptionPanel", kFourStates, 24, 24},
    {"Status/Convert", {"normal", "hover", "down", "disable", "cancel", "cancel-disable"}, 120, 36},
    {"Status/SuperLink", kThreeStates, 80, 20},
    {"decrypt", {"bk"}, 450, 215},
    {"App", {"icon"}, 256, 256},
    {"App", {"caption_icon"}, 24, 24},
    {"App", {"about_logo"}, 64, 64},
};

// The button sets: (folder, name of the normal, hover, down and disable
// pictures); an empty name is a state the set has no picture for.
struct ButtonSet {
    std::string folder;
    // The normal picture is the reference for the others and is loaded without a check for an
    // empty name, so each set must have one.
    std::string normal, hover, down, disable;
};

std::vector<ButtonSet> buttonSets() {
    std::vector<ButtonSet> sets;
    for (const ExpectedImages& images : kFolderTable) {
        if (images.names == kFourStates) sets.push_back({images.folder, "normal", "hover", "down", "disable"});
        if (images.names == kThreeStates) sets.push_back({images.folder, "normal", "hover", "down", ""});
    }
    // These sets are added by hand because their names match neither standard list. Status/Convert
    // has six pictures in one row, which split into a convert set and a cancel set.
    sets.push_back({"NoItemUI/AddFiles", "normal_2", "hover_2", "down_2", ""});
    sets.push_back({"Option/ComboBox", "inputbtn_normal", "inputbtn_highlight", "inputbtn_down", "inputbtn_disable"});
    sets.push_back({"Status/Convert", "normal", "hover", "down", "disable"});
    sets.push_back({"Status/Convert", "cancel", "", "", "cancel-disable"});
    return sets;
}

// Uses forward slashes and no leading one, the form that paths found on disk are cut down to, so
// the two can be compared as strings.
QString relativePath(const std::string& folder, const std::string& name) {
    return QString::fromStdString(folder + "/" + name + ".png");
}

// A file that cannot be read gives a null image, not an error. The common format matters for
// comparing too, as QImage treats images of different formats as unequal even when they look the
// same.
QImage loadImage(const std::string& folder, const std::string& name) {
    return QImage(kImageFolder + "/" + relativePath(folder, name)).convertToFormat(QImage::Format_ARGB32);
}

// Mean grey level of the picture, each pixel weighted by its alpha.
double meanLightness(const QImage& image) {
    double weighted = 0, weights = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            weighted += qGray(pixel) * qAlpha(pixel);
            weights += qAlpha(pixel);
        }
    }
    // A picture with no visible pixel has no weight at all; 0 avoids dividing by zero.
    return weights > 0 ? weighted / weights : 0;
}

// Grey means exactly equal red, green and blue. Fully transparent pixels are passed over, since
// their colour is never seen.
bool isGrey(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 0 && (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))) return false;
        }
    }
    return true;
}

}  // namespace

TEST(SkinImagesTest, EveryImageOfTheFolderTableExistsAtItsSize) {
    for (const ExpectedImages& images : kFolderTable) {
        for (const std::string& name : images.names) {
            SCOPED_TRACE(relativePath(images.folder, name).toStdString());
            const QImage image = loadImage(images.folder, name);
            // Stops the whole test at the first unreadable picture, while a wrong size is reported
            // and the loop goes on.
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), images.width);
            EXPECT_EQ(image.height(), images.height);
        }
    }
}

TEST(SkinImagesTest, TheFolderHoldsNoOtherImages) {
    std::set<QString> expected;
    for (const ExpectedImages& images : kFolderTable) {
        for (const std::string& name : images.names) expected.insert(relativePath(images.folder, name));
    }
    std::set<QString> found;
    // Searches subfolders for PNG files only, so files of other types go unnoticed. Cutting off
    // the folder's length plus one for the slash turns ".../Images/App/icon.png" into
    // "App/icon.png".
    QDirIterator files(kImageFolder, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) found.insert(files.next().mid(kImageFolder.size() + 1));
    EXPECT_EQ(found, expected);
}

TEST(SkinImagesTest, ImagesOfOneFolderDifferFromEachOther) {
    // Rows are merged by folder first, so that pictures from different rows of one folder are
    // compared as well.
    std::map<std::string, std::vector<std::string>> namesByFolder;
    for (const ExpectedImages& images : kFolderTable) {
        for (const std::string& name : images.names) namesByFolder[images.folder].push_back(name);
    }
    for (const auto& [folder, names] : namesByFolder) {
        for (size_t i = 0; i < names.size(); ++i) {
            for (size_t j = i + 1; j < names.size(); ++j) {
                const QImage first = loadImage(folder, names[i]);
                const QImage second = loadImage(folder, names[j]);
                if (first.size() != second.size()) continue;
                EXPECT_NE(first, second) << folder << ": " << names[i] << " and " << names[j];
            }
        }
    }
}

TEST(SkinImagesTest, HoverIsLighterDownDarkerAndDisableGrey) {
    for (const ButtonSet& set : buttonSets()) {
        // Names the normal picture too, as Status/Convert appears in two sets.
        SCOPED_TRACE(set.folder + "/" + set.normal);
        const double normal = meanLightness(loadImage(set.folder, set.normal));
        if (!set.hover.empty()) {
            // The comparison is strict: a hover picture exactly as light as the normal one fails.
            EXPECT_GT(meanLightness(loadImage(set.folder, set.hover)), normal);
        }
        if (!set.down.empty()) {
            EXPECT_LT(meanLightness(loadImage(set.folder, set.down)), normal);
        }
        if (!set.disable.empty()) {
            EXPECT_TRUE(isGrey(loadImage(set.folder, set.disable)));
        }
    }
}

TEST(SkinImagesTest, CentrePixelIsOpaqueExceptOnShadows) {
    for (const ExpectedImages& images : kFolderTable) {
        if (images.folder == "Shadow") continue;
        for (const std::string& name : images.names) {
            const QImage image = loadImage(images.folder, name);
            // Integer halves pick the pixel: (15, 15) for 30x30 and (12, 1) for the 24x3
            // separator.
            EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255)
                << relativePath(images.folder, name).toStdString();
        }
    }
}

// A shadow lies outside the window along one side: transparent at its outer
// edge, partly so in its middle and darkest where it meets the window.
TEST(SkinImagesTest, ShadowsDarkenTowardTheWindow) {
    struct Side {
        std::string name;
        // 0 is the start of an axis, 1 its middle and 2 its end, so {1, 2} is the middle of the
        // bottom edge.
        QPoint outer, middle, window;  // as fractions of the size, in halves
    };
    const std::vector<Side> sides{
        {"up", {1, 0}, {1, 1}, {1, 2}},
        {"down", {1, 2}, {1, 1}, {1, 0}},
        {"left", {0, 1}, {1, 1}, {2, 1}},
        {"right", {2, 1}, {1, 1}, {0, 1}},
    };
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        const QImage image = loadImage("Shadow", side.name);
        const auto alphaAt = [&](QPoint halves) {
            // An end of 2 gives the full width or height, one past the last pixel, so it is
            // clamped. For "up", 807x21, the three points are (403, 0), (403, 10) and (403, 20).
            const int x = std::min(halves.x() * image.width() / 2, image.width() - 1);
            const int y = std::min(halves.y() * image.height() / 2, image.height() - 1);
            return qAlpha(image.pixel(x, y));
        };
        EXPECT_LT(alphaAt(side.outer), 8);
        EXPECT_GT(alphaAt(side.middle), alphaAt(side.outer));
        EXPECT_GT(alphaAt(side.window), alphaAt(side.middle));
        // Even at its darkest the shadow must let something show through.
        EXPECT_LT(alphaAt(side.window), 255);
    }
}

}  // namespace skin_images_test
