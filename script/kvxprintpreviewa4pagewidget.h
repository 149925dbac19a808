#ifndef KVXPRINTPREVIEWA4PAGEWIDGET_H
#define KVXPRINTPREVIEWA4PAGEWIDGET_H

#include <QPicture>
#include <QWidget>

// One page of a script print run's preview: a recorded page picture in
// 0.01 mm drawn on a white A4-shaped widget of fixed size.
class KVXPrintPreviewA4PageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KVXPrintPreviewA4PageWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // A null name or a file that does not load leaves a blank page.
    void setPicture(const QString &fileName);
    const QPicture &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPicture m_picture;
};

#endif // KVXPRINTPREVIEWA4PAGEWIDGET_H
