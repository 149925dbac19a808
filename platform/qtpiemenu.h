#ifndef QTPIEMENU_H
#define QTPIEMENU_H

#include <QByteArray>
#include <QIcon>
#include <QPointer>
#include <QVector>
#include <QWidget>

// A small radial popup menu: items sit in equal sectors of a ring between an
// inner and an outer radius, the first at the top, the others clockwise.
// Choosing an item (mouse release on it, or the arrow keys and Return) hides
// the menu and then calls the item's slot on its receiver, so a slot may open
// a dialog of its own. A disabled item cannot be chosen. The centre of the
// ring chooses nothing, which lets the release of the button that opened the
// menu pass; Escape, a release or press outside the ring close it.
//
// The menu is a popup window with its parent as owner; it does not own its
// receivers, and a receiver that is gone by the time its item is chosen is
// skipped.
class QtPieMenu : public QWidget
{
    Q_OBJECT

public:
    QtPieMenu(const QString &title, QWidget *parent = nullptr, const char *name = nullptr,
              int innerRadius = 15, int outerRadius = 75);
    ~QtPieMenu() override;

    QString title() const { return m_title; }
    int innerRadius() const { return m_innerRadius; }
    int outerRadius() const { return m_outerRadius; }

    // Inserts an icon item before index (-1 or out of range: at the end) and
    // returns where it went. member is a SLOT(...) or SIGNAL(...) without
    // arguments.
    int insertItem(const QIcon &icon, QObject *receiver, const char *member, int index = -1);
    int count() const { return m_items.size(); }
    void setItemEnabled(bool enabled, int index);
    bool isItemEnabled(int index) const;

    // The item at a point in the menu's own coordinates; -1 for the centre,
    // outside the ring and for an empty menu.
    int indexAt(const QPoint &pos) const;
    // The middle of an item's sector in the menu's own coordinates.
    QPoint itemCenter(int index) const;
    int highlightedItem() const { return m_highlighted; }

    // Shows the menu centred on a global screen point (moved only as far as
    // it takes to keep it on the screen).
    void popup(const QPoint &globalPos);

    QSize sizeHint() const override;

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Item
    {
        QIcon icon;
        QPointer<QObject> receiver;
        QByteArray member;
        bool enabled = true;
    };

    QPointF centre() const;
    double sweep() const;
    bool insideRing(const QPoint &pos) const;
    void setHighlighted(int index);
    void stepHighlight(int step);
    void choose(int index);

    QString m_title;
    int m_innerRadius;
    int m_outerRadius;
    QVector<Item> m_items;
    int m_highlighted = -1;
};

#endif // QTPIEMENU_H
