// The strip of buttons under the conversion list: Add, Remove and Clear for
// the list's rows, and Convert, which starts the list run or asks to cancel
// it. The bar owns the list's row store (ConversionList) and the run
// (ConversionRun); the list follows the run's running row, so that Remove
// and Clear spare it whatever its status says.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "app/conversion/ConversionList.h"
#include "app/conversion/ConversionRun.h"

class QStandardItemModel;
class SkinButton;
class ConversionListView;

class ConversionBar : public QWidget {
    Q_OBJECT

public:
    // Chooses the files the Add button adds; an empty list means cancelled.
    using FileChooser = std::function<QStringList(QWidget* parent)>;

    // The model and the list view are not owned and must outlive the bar.
    ConversionBar(QStandardItemModel* model, ConversionListView* list, QWidget* parent);
    ~ConversionBar() override;

    ConversionList& conversionList() { return m_conversionList; }
    ConversionRun& conversionRun() { return m_conversionRun; }

    // Where Convert reads the output folder from (the option panel).
    void setOutputFolderSource(std::function<QString()> source);
    // Replaces the file dialog of the Add button (tests script it).
    void setFileChooser(FileChooser chooser);

    // Asks the running conversion to stop; true when nothing was running.
    bool cancelConversion();
    bool isConverting() const;
    // Enables Convert, Remove and Clear (Add stays enabled); Convert stays
    // disabled after a cancel until the run ends.
    void setControlsEnabled(bool enabled);

signals:
    // The Add button's files were added and the list has rows; `rowsBefore`
    // is the row count before.
    void filesAdded(int rowsBefore);
    void removeSelectedRequested();
    void listCleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Pressing the bar's background drags the window.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onAddFiles();
    void onRemoveFile();
    void onClearList();
    void onConvert();
    void onConvertingChanged(bool converting);
    void onCancelRequested();
    void onAnimationTick(int frame);
    void followRunningRow();
    void updateConvertButton();
    // Stretches the separator and puts the anchor and Convert at the right.
    void layOutRightButtons();

    QStandardItemModel* m_model;
    ConversionListView* m_list;
    ConversionList m_conversionList;
    ConversionRun m_conversionRun;
    std::function<QString()> m_outputFolderSource;
    FileChooser m_fileChooser;
    bool m_controlsEnabled = true;
    QWidget* m_separator;
    SkinButton* m_addButton;
    SkinButton* m_removeButton;
    SkinButton* m_clearButton;
    SkinButton* m_convertButton;
    SkinButton* m_anchorButton;
};
