// The option panel at the right of the main window: a preview of the selected
// document's first page and, top to bottom, the selected row's page range,
// the output format (with the Word options), OCR on or off with its primary
// language (with the OCR options), and the output folder. Format, OCR switch,
// language and a picked folder go to the profile at once; the page range goes
// straight into the selected row of the conversion list.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QStandardItemModel;
class SkinButton;
class SkinComboBox;
class ConversionListView;

// The format list's entries in order: "docx", "txt", "html".
QString outputFormatWord(int index);
// "docx" 0, "txt" 1, "html" 2, any other text 0.
int outputFormatIndex(const QString& format);
// The format of a profile that names none.
QString defaultOutputFormat();

// The output folder used until one is picked: the user's documents folder
// plus "/Verdocta".
QString defaultOutputFolder();

class OptionPanel : public QWidget {
    Q_OBJECT

public:
    // Asks the user for a folder; an empty answer means cancelled.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& title)>;
    // Opens a folder in the desktop's file manager.
    using FolderOpener = std::function<void(const QString& folder)>;

    // Creates the default output folder, stores the OCR switch off and takes
    // format, language and picked folder from the profile.
    explicit OptionPanel(QWidget* parent);
    ~OptionPanel() override;

    // The list whose selected row (the first selected one) the page range
    // belongs to and whose rows a format change rewrites.
    void setConversionList(QStandardItemModel* model, ConversionListView* list);

    // The look of an empty list: other background colours, no preview.
    void setEmptyLook(bool empty);
    bool emptyLook() const { return m_emptyLook; }
    // The first page of the selected document, drawn stretched into
    // `rectInPanel`.
    void setPreview(const QImage& picture, const QRect& rectInPanel);
    void clearPreview();
    bool hasPreview() const { return !m_previewPicture.isNull(); }
    // The preview frame in panel coordinates.
    QRect previewFrameRect() const;

    // Shows a row's "PageRange" and "Format" cells: "All Pages" checks the
    // All Pages radio, any other text the Custom radio with the text in the
    // range field; the format selects its entry of the format list.
    void showRowSettings(const QString& pageRange, const QString& format);
    // The range field's text, set without touching any row.
    void setPageRangeText(const QString& text);
    QString pageRangeText() const;
    // The output folder as shown, typed text included.
    QString outputFolder() const;
    // The panel's controls that follow whether the list has rows; the OCR
    // language and options follow the OCR switch as well.
    void setControlsEnabled(bool enabled);
    // Selects the profile's primary OCR language (entry 0 for an unknown
    // code).
    void selectPrimaryLanguage();

    // Tests replace the desktop's folder chooser and file manager.
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    void setFolderOpener(FolderOpener opener) { m_openFolder = std::move(opener); }

    // The controls, for the main window and the tests.
    SkinButton* allPagesRadio() const { return m_allPagesRadio; }
    SkinButton* customRadio() const { return m_customRadio; }
    QLabel* allPagesLabel() const { return m_allPagesLabel; }
    QLabel* customLabel() const { return m_customLabel; }
    QLineEdit* pageRangeField() const { return m_pageRangeField; }
    SkinComboBox* formatList() const { return m_formatList; }
    SkinButton* wordOptionsButton() const { return m_wordOptionsButton; }
    SkinButton* ocrSwitch() const { return m_ocrSwitch; }
    QLabel* ocrLabel() const { return m_ocrLabel; }
    SkinComboBox* languageList() const { return m_languageList; }
    SkinButton* ocrOptionsButton() const { return m_ocrOptionsButton; }
    QLineEdit* outputFolderField() const { return m_outputFolderField; }
    SkinButton* browseButton() const { return m_browseButton; }
    SkinButton* revealButton() const { return m_revealButton; }

public slots:
    // The folder chooser; a picked folder is shown and stored with a
    // closing "/".
    void onBrowseClicked();

signals:
    void wordOptionsRequested();
    void ocrOptionsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void placeControls();
    void setUpSkins();
    void setUpFormatList();
    void setUpLanguageList();
    void connectControls();
    void applyBackgroundColour();
    QColor backgroundColour() const;

    int selectedRow() const;
    void setSelectedRowRange(const QString& text);
    void checkRadios(bool allPages);
    void updateOcrControls();

    void onFormatChanged(int index);
    void onOCRSwitchClicked();
    void onOCRLabelClicked();
    void onLanguageChanged(int index);
    void onAllPagesClicked();
    void onCustomClicked();
    void onPageRangeChanged(const QString& text);
    void onPageRangeFocus();
    void onPageRangeLeave();
    void onRevealClicked();

    QStandardItemModel* m_model = nullptr;
    ConversionListView* m_list = nullptr;

    QLabel* m_previewLabel = nullptr;
    QRect m_previewFrame;
    QLabel* m_pageRangeLabel = nullptr;
    SkinButton* m_allPagesRadio = nullptr;
    QLabel* m_allPagesLabel = nullptr;
    SkinButton* m_customRadio = nullptr;
    QLabel* m_customLabel = nullptr;
    QLineEdit* m_pageRangeField = nullptr;
    QLabel* m_hintLabel = nullptr;
    QLabel* m_formatLabel = nullptr;
    SkinComboBox* m_formatList = nullptr;
    SkinButton* m_wordOptionsButton = nullptr;
    SkinButton* m_ocrSwitch = nullptr;
    QLabel* m_ocrLabel = nullptr;
    SkinComboBox* m_languageList = nullptr;
    SkinButton* m_ocrOptionsButton = nullptr;
    QLabel* m_outputFolderLabel = nullptr;
    QLineEdit* m_outputFolderField = nullptr;
    SkinButton* m_browseButton = nullptr;
    SkinButton* m_revealButton = nullptr;

    bool m_emptyLook = true;
    bool m_controlsEnabled = true;
    QImage m_previewPicture;
    QRect m_previewRect;
    // The "RowIndex" id of the row the range field last gained the focus
    // with, empty for none; an id stays with its row when rows above go.
    QString m_focusedRowId;

    FolderChooser m_chooseFolder;
    FolderOpener m_openFolder;
};
