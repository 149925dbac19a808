/*
 * Shows text in a line edit that drops a selection as soon as one appears, since read-only text
 * stays selectable.
 */
#include "printout/cwjtextdemo.h"

CWjTextDemo::CWjTextDemo(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QLineEdit::selectionChanged, this, &CWjTextDemo::clear_selection);
}

void CWjTextDemo::clear_selection()
{
    if (hasSelectedText())
        deselect();
}
