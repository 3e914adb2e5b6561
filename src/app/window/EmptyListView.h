// The view that stands in the conversion list's place while the list has
// no rows: a document picture, the invitation to drop files and an
// "Add files..." button. A press on its free area drags the window.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

class QLabel;
class SkinButton;

// Where the view places its picture, its two text lines and its button in
// a client area of `client` at the scale factors `sx` and `sy`.
struct EmptyListGeometry {
    QRect picture;
    QRect firstLine;
    QRect secondLine;
    QRect button;
};
EmptyListGeometry emptyListGeometry(QSize client, double sx, double sy);

class EmptyListView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyListView(QWidget* parent);

    QLabel* firstLine() const { return m_firstLine; }
    QLabel* secondLine() const { return m_secondLine; }
    SkinButton* addFilesButton() const { return m_addFiles; }

signals:
    void addFilesRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_firstLine = nullptr;
    QLabel* m_secondLine = nullptr;
    SkinButton* m_addFiles = nullptr;
};
