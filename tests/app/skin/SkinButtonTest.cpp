/*
 * Checks which picture a SkinButton draws and what a click on it does: toggle a check box, open an
 * address or pop up a menu. The fixture writes one solid-colour PNG per image state into a
 * temporary folder, and makeButton hands those paths to a button. Tests then change the button
 * through setters or mouse events, render it and compare the colour of the centre pixel with the
 * state expected. Check-box mode has to be on before a check state is set, because a plain button
 * stays at 0.
 */
#include "SkinTestEnvironment.h"
#include "app/skin/SkinButton.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

namespace skin_button_test {

namespace {

using State = SkinButton::ImageState;

// One solid colour per state, so that the centre pixel of a picture names
// the image drawn.
const QColor kNormal(200, 0, 0);
const QColor kHover(0, 200, 0);
const QColor kDown(0, 0, 200);
const QColor kDisable(100, 100, 100);

// Colours compared by name, so that a failure says which image was drawn.
std::string named(const QColor& colour) {
    // The alpha value is part of the name, so kNormal reads #ffc80000 and a transparent pixel of
    // the same colour would not match.
    return colour.name(QColor::HexArgb).toStdString();
}

// Each test gets its own folder, so one may overwrite a picture without disturbing the others. A
// fatal failure in SetUp keeps the test body from running.
class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(writeSolidPng(path("normal.png"), kNormal));
        ASSERT_TRUE(writeSolidPng(path("hover.png"), kHover));
        ASSERT_TRUE(writeSolidPng(path("down.png"), kDown));
        ASSERT_TRUE(writeSolidPng(path("disable.png"), kDisable));
    }

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    // A 20 x 20 button with the four fixture images.
    std::unique_ptr<SkinButton> makeButton(bool checkBox) const {
        // The tests rely on the 20 x 20 size: (10, 10) is the centre, (30, 5) lies outside and (0,
        // 20) is where the menu opens.
        auto button = std::make_unique<SkinButton>();
        button->resize(20, 20);
        button->setImagePaths(path("normal.png"), path("hover.png"), path("down.png"), path("disable.png"));
        button->setCheckBoxMode(checkBox);
        return button;
    }

    static std::string centreColour(SkinButton& button) {
        // grab() renders the button even when it was never shown, and each call paints anew, so
        // the colour reflects the state at this moment.
        return named(button.grab().toImage().pixelColor(button.width() / 2, button.height() / 2));
    }

    // Sends the move straight to the button, with `held` as the buttons down during it.
    // QApplication delivers a move with no button held only to a widget that tracks the mouse, so
    // the hover checks also depend on the button having mouse tracking on.
    static void moveMouse(SkinButton& button, QPoint position, Qt::MouseButtons held = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, position, button.mapToGlobal(position), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(&button, &move);
    }

    QTemporaryDir m_folder;
};

TEST_F(SkinButtonTest, ImageDrawnFollowsModeCheckHoverPressAndEnabledState) {
    struct Case {
        bool checkBox, checked, hovered, pressed;
        QColor expected;
    };
    // Outside check-box mode "checked" is ignored; a checked box shows down
    // even under the pointer.
    const std::vector<Case> enabledCases = {
        {false, false, false, false, kNormal}, {false, false, true, false, kHover},
        {false, false, false, true, kDown},    {false, false, true, true, kDown},
        {false, true, false, false, kNormal},  {false, true, true, false, kHover},
        {false, true, false, true, kDown},     {false, true, true, true, kDown},
        {true, false, false, false, kNormal},  {true, false, true, false, kHover},
        {true, false, false, true, kDown},     {true, false, true, true, kDown},
        {true, true, false, false, kDown},     {true, true, true, false, kDown},
        {true, true, false, true, kDown},      {true, true, true, true, kDown},
    };
    for (const bool disabled : {false, true}) {
        for (const Case& c : enabledCases) {
            SCOPED_TRACE(testing::Message() << "checkBox " << c.checkBox << " checked " << c.checked << " hovered "
                                            << c.hovered << " pressed " << c.pressed << " disabled " << disabled);
            // A new button for each case, since hover and check state would otherwise carry over
            // into the next.
            std::unique_ptr<SkinButton> button = makeButton(c.checkBox);
            button->setCheckState(c.checked ? 1 : 0);
            if (c.hovered) moveMouse(*button, QPoint(10, 10));
            // setDown gives the pressed look without a click, so the check state set above is not
            // toggled.
            button->setDown(c.pressed);
            // Disabling comes last: it ends hovering, and a disabled button would not take the
            // move that starts it.
            button->setEnabled(!disabled);
            // Disabled shows the disable image whatever else holds.
            EXPECT_EQ(centreColour(*button), named(disabled ? kDisable : c.expected));
        }
    }
}

TEST_F(SkinButtonTest, HoverStartsOnlyWithAMoveInsideThatNoDragCarriesIn) {
    std::unique_ptr<SkinButton> button = makeButton(false);

    // A press that began outside drags in: no hover.
    moveMouse(*button, QPoint(5, 5), Qt::LeftButton);
    EXPECT_FALSE(button->isHovering());
    EXPECT_EQ(centreColour(*button), named(kNormal));
    // Released elsewhere, the pointer moves again over the button.
    moveMouse(*button, QPoint(6, 6));
    EXPECT_TRUE(button->isHovering());
    EXPECT_EQ(centreColour(*button), named(kHover));

    // A move outside (the button holding the pointer) and a leave end it.
    moveMouse(*button, QPoint(30, 5));
    EXPECT_FALSE(button->isHovering());
    moveMouse(*button, QPoint(6, 6));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button.get(), &leave);
    EXPECT_FALSE(button->isHovering());

    // Disabling ends it, and enabling again does not bring it back.
    moveMouse(*button, QPoint(6, 6));
    button->setEnabled(false);
    EXPECT_FALSE(button->isHovering());
    button->setEnabled(true);
    // No move has arrived since the button was enabled again, so the normal image is due although
    // the last known position was inside.
    EXPECT_EQ(centreColour(*button), named(kNormal));
}

TEST_F(SkinButtonTest, ClickTogglesACheckBoxAndADoubleClickTogglesTwice) {
    std::unique_ptr<SkinButton> button = makeButton(true);
    int clicks = 0;
    QObject::connect(button.get(), &QAbstractButton::clicked, [&] { ++clicks; });

    QTest::mouseClick(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(button->checkState(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(centreColour(*button), named(kDown));

    // A double click as the window system delivers it: its second press
    // comes with a double-click event and is one more click.
    const QPoint centre(10, 10);
    // `held` is the set of buttons still down after the event: the left one for a press, none for
    // a release.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(button.get(), &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // One click came before, and the double click adds two, one for each release. The extra press
    // from the double-click event adds none. The state goes from 1 to 0 and back to 1.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(button->checkState(), 1);
    EXPECT_EQ(centreColour(*button), named(kDown));
}

TEST_F(SkinButtonTest, SetCheckStateChecksForOneAndTwoInCheckBoxModeOnly) {
    std::unique_ptr<SkinButton> box = makeButton(true);
    // The values run in this order on one box. 3 follows 2, which checked the box, so the 0
    // expected there shows that an unknown value clears the state and does not just leave it
    // alone.
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {0, 0}, {2, 1}, {3, 0}, {-1, 0}};
    for (const auto& [given, expected] : cases) {
        box->setCheckState(given);
        EXPECT_EQ(box->checkState(), expected) << "given " << given;
    }

    std::unique_ptr<SkinButton> plain = makeButton(false);
    plain->setCheckState(2);
    EXPECT_EQ(plain->checkState(), 0);
    QTest::mouseClick(plain.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(plain->checkState(), 0);
}

TEST_F(SkinButtonTest, ClickOpensTheAddressUnlessTheButtonIsACheckBoxOrHasAMenu) {
    // Declared before the buttons, because their openers hold a reference to it. The opener stands
    // in for a real browser and records each address.
    std::vector<QUrl> opened;
    const auto watch = [&](SkinButton& button) {
        button.setAddress(QStringLiteral("https://example.org/help"));
        button.setAddressOpener([&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    };

    std::unique_ptr<SkinButton> box = makeButton(true);
    watch(*box);
    QTest::mouseClick(box.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(box->checkState(), 1);
    EXPECT_TRUE(opened.empty());

    std::unique_ptr<SkinButton> link = makeButton(false);
    watch(*link);
    QTest::mouseClick(link.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/help")));
}

TEST_F(SkinButtonTest, ClickPopsTheMenuAtTheBottomLeftCornerDrawnPressed) {
    std::unique_ptr<SkinButton> button = makeButton(false);
    bool opened = false;
    button->setAddressOpener([&](const QUrl&) { return opened = true; });
    button->setAddress(QStringLiteral("https://example.org/"));
    auto menu = std::make_unique<QMenu>();
    QAction* chosen = menu->addAction(QStringLiteral("Choice"));
    // The button takes over the menu below, so this plain pointer is how the test still reaches
    // it; it is valid as long as the button keeps the menu.
    QMenu* shown = menu.get();
    button->setMenu(std::move(menu));
    button->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button.get()));

    int triggered = 0;
    QObject::connect(chosen, &QAction::triggered, [&] { ++triggered; });
    bool wasOpen = false;
    QPoint menuPosition;
    std::string drawnWhileOpen;
    // Looks at the button and chooses the action once the menu shows.
    QTimer watcher;
    // The results are checked right after the click, so the click must run an event loop of its
    // own and return once the menu has closed. This timer fires inside that loop. It has to be
    // started before the click, and it must choose an action, or the menu would stay open and the
    // test would hang.
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!shown->isVisible()) return;
        watcher.stop();
        wasOpen = button->isMenuOpen();
        menuPosition = shown->pos();
        drawnWhileOpen = centreColour(*button);
        shown->setActiveAction(chosen);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    watcher.start();
    QTest::mouseClick(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));

    EXPECT_TRUE(wasOpen);
    // The button is 20 pixels high, so (0, 20) is the point just below its last row at the left
    // edge.
    EXPECT_EQ(menuPosition, button->mapToGlobal(QPoint(0, 20)));
    EXPECT_EQ(drawnWhileOpen, named(kDown));
    EXPECT_EQ(triggered, 1);
    EXPECT_FALSE(button->isMenuOpen());
    EXPECT_FALSE(shown->isVisible());
    // The menu comes before the address.
    EXPECT_FALSE(opened);
}

TEST_F(SkinButtonTest, PathsAreTrimmedAndReadAtEveryPaintAndEmptyOrMissingOnesLeaveTheFace) {
    std::unique_ptr<SkinButton> button = makeButton(false);
    const QColor face = button->palette().color(QPalette::Button);

    button->setImagePath(State::Normal, QStringLiteral("  ") + path("normal.png") + QStringLiteral("\t\n"));
    EXPECT_EQ(centreColour(*button), named(kNormal));
    // The file changes on disk: the next paint shows the new picture.
    ASSERT_TRUE(writeSolidPng(path("normal.png"), Qt::yellow));
    // The path was not set again, so a picture cached from the first paint would still show
    // kNormal.
    EXPECT_EQ(centreColour(*button), named(QColor(Qt::yellow)));

    button->setImagePath(State::Normal, path("missing.png"));
    EXPECT_EQ(centreColour(*button), named(face));

    // With no pictures at all, two opposite corners and the centre must show the plain face, so no
    // frame is drawn, enabled or disabled.
    button->setImagePaths({}, {}, {}, {});
    for (const bool disabled : {false, true}) {
        button->setEnabled(!disabled);
        const QImage picture = button->grab().toImage();
        for (const QPoint corner : {QPoint(0, 0), QPoint(19, 19), QPoint(10, 10)})
            EXPECT_EQ(named(picture.pixelColor(corner)), named(face)) << "disabled " << disabled;
    }
}

TEST_F(SkinButtonTest, CheckBoxImagesComeFromTheProgramFolder) {
    // The program folder's CheckBox set, made from the fixtures.
    const QString folder = m_folder.path() + QStringLiteral("/");
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("Resources.bundle/Images/CheckBox")));
    const QString images = folder + QStringLiteral("Resources.bundle/Images/CheckBox/");
    for (const char* name : {"normal.png", "hover.png", "down.png", "disable.png"})
        ASSERT_TRUE(QFile::copy(path(name), images + QString::fromLatin1(name)));

    SkinButton box;
    box.resize(16, 16);
    box.setCheckBoxMode(true);
    // The state 2 counts as checked here as well, so checkState gives 1 and the down image is
    // drawn.
    setCheckBoxImages(folder, box, 2);
    EXPECT_EQ(box.checkState(), 1);
    EXPECT_EQ(box.imagePath(State::Hover), images + QStringLiteral("hover.png"));
    EXPECT_EQ(centreColour(box), named(kDown));
    setCheckBoxImages(folder, box, 0);
    EXPECT_EQ(centreColour(box), named(kNormal));

    SkinButton plain;
    plain.resize(16, 16);
    setCheckBoxImages(folder, plain, 1);
    // Without check-box mode the images are still set, as the normal colour shows, but the state 1
    // is ignored.
    EXPECT_EQ(plain.checkState(), 0);
    EXPECT_EQ(centreColour(plain), named(kNormal));
}

}  // namespace

}  // namespace skin_button_test
