// The program's one top-level window: borderless, 765 x 572 logical pixels by
// design. It sets the skin's scale factors from its client size, holds the
// conversion list's model and view and places its panels by hand (caption
// bar on top, conversion bar at the bottom, option panel on the right, the
// list or the empty-list view in the rest), accepts dropped PDF files, keeps
// the option panel in step with the clicked row, offers the row menu, opens
// results and decides what closing means while a conversion runs.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class CaptionBar;
class ConversionBar;
class EmptyListView;
class OptionPanel;
class QStandardItemModel;
class ShadowWindow;
class ConversionListView;
class SkinMenu;

// How a path is to be opened: the file itself, or its folder with the file
// picked out.
enum class PathOpening { Open, ShowInFolder };

// The commands of the row menu; each action of the menu carries its command
// as data.
enum RowMenuCommand {
    RowMenuDelete = 32780,
    RowMenuOpenSourceFile = 32781,
    RowMenuOpenOutputFile = 32782,
    RowMenuOpenOutputFolder = 32783,
    RowMenuOpenSourceFolder = 32790,
};

class MainWindow : public QWidget {
    Q_OBJECT

public:
    using PathOpener = std::function<void(PathOpening opening, const QString& path)>;

    // `clientSize` is the window's size in logical pixels; the skin's scale
    // factors become its ratios to the design size.
    explicit MainWindow(QSize clientSize = QSize(765, 572), QWidget* parent = nullptr);
    ~MainWindow() override;

    // Places the caption bar, the conversion bar, the option panel and the
    // list or the empty-list view, and fixes the window's own size.
    void layoutPanels();
    // Enables or disables the conversion bar's Convert, Remove and Clear and
    // the option panel's controls together.
    void enableControls(bool enabled);

    // Adds `paths` as rows in their order, as a drop does. Each path is
    // handed on whole.
    void addFiles(const QStringList& paths);
    // After rows were added: switches from the empty-list view to the list
    // when these are the first rows, selects the last row and shows its
    // preview. Nothing while the list has no rows.
    void showAddedRows();

    // Brings the option panel in step with `row`; a row of -1 (a click below
    // the last row) selects and shows row 0. Nothing without rows.
    void showRowSettings(int row);
    // Shows page 1 of the PDF at `path` in the option panel's preview frame,
    // rendered at the zoom that fits the frame and never above 100 %. A file
    // that gives no picture leaves the preview as it was.
    void renderPreview(const QString& path, const QString& password);

    // Shows the row's settings and then, for an existing row, the row menu at
    // `globalPosition`.
    void showContextMenu(int row, const QPoint& globalPosition);
    // The row menu, its actions carrying their RowMenuCommand.
    std::unique_ptr<SkinMenu> makeRowMenu();
    // Runs a row menu command on `row`.
    void runRowMenuCommand(int command, int row);

    // Deletes `row` unless it converts (then only a beep), and keeps a
    // selection: when the deleted row was the selected one, the row now at
    // its place (or the new last row) is selected; with no selection, every
    // remaining row becomes selected.
    void deleteRow(int row);
    // Returns to the empty look when the list has no rows.
    void showEmptyViewIfListEmpty();

    // Opens `path` (mode 0) or shows it in its folder (any other mode). An
    // archive is always shown in its folder; an empty path does nothing.
    void openOutputPath(const QString& path, int mode);
    // Replaces what opens paths; null restores the desktop's opener.
    void setPathOpener(PathOpener opener);

    // Re-reads what the settings dialogs may have changed. False when the
    // settings file did not load (results are then opened).
    bool reloadSettings();
    int32_t openAfterConversion() const { return m_openAfterConversion; }

    bool listIsEmpty() const { return m_listIsEmpty; }
    QSize clientSize() const { return m_clientSize; }
    QStandardItemModel& model() const { return *m_model; }
    ConversionListView& listView() const { return *m_list; }
    CaptionBar& captionBar() const { return *m_caption; }
    OptionPanel& optionPanel() const { return *m_optionPanel; }
    ConversionBar& conversionBar() const { return *m_conversionBar; }
    EmptyListView& emptyListView() const { return *m_emptyView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPanels();
    void createShadows();
    void setUpList();
    void connectPanels();
    void placeShadows();
    void selectOnlyRow(int row);
    int firstSelectedRow() const;
    // Closes the window once the conversion has ended.
    void closeWhenConversionEnded();

    QSize m_clientSize;
    std::unique_ptr<QStandardItemModel> m_model;
    CaptionBar* m_caption = nullptr;
    OptionPanel* m_optionPanel = nullptr;
    ConversionBar* m_conversionBar = nullptr;
    EmptyListView* m_emptyView = nullptr;
    ConversionListView* m_list = nullptr;
    // Above, below, left, right; none where shadows are not supported.
    std::array<std::unique_ptr<ShadowWindow>, 4> m_shadows;
    bool m_listIsEmpty = true;
    int32_t m_openAfterConversion = 1;
    PathOpener m_pathOpener;
    // Polls the end of the conversion after a confirmed close.
    QTimer m_closeWaitTimer;
};
