#ifndef CWJTEXTDEMO_H
#define CWJTEXTDEMO_H

#include <QLineEdit>

// A one-line sample of a text in a font: read-only, never focused, never
// showing a selection. Whoever shows it sets its font.
class CWjTextDemo : public QLineEdit
{
    Q_OBJECT

public:
    explicit CWjTextDemo(const QString &text, QWidget *parent = nullptr);

public slots:
    void clear_selection();
};

#endif // CWJTEXTDEMO_H
