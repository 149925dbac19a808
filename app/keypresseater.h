#ifndef KEYPRESSEATER_H
#define KEYPRESSEATER_H

#include <QObject>

// Installed on the application object: any key press anywhere marks the open
// document as modified. The key press itself is passed on unchanged.
class KeyPressEater : public QObject
{
    Q_OBJECT

public:
    explicit KeyPressEater(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif // KEYPRESSEATER_H
