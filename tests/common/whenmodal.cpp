/*
 * Drives modal dialogs from tests by queuing the work on the event loop that exec() runs.
 */
#include "tests/common/whenmodal.h"

namespace KvxTest {

void whenModal(std::function<void(QWidget *)> act)
{
    // The explicit template argument selects the polling template; without it this overload would
    // call itself.
    whenModal<QWidget>(std::move(act));
}

QPushButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void clickButton(QWidget *form, const char *name)
{
    auto *button = form->findChild<QAbstractButton *>(QLatin1String(name));
    if (!button || !button->isEnabled()) {
        // Closed first, because QFAIL returns at once.
        if (auto *dialog = qobject_cast<QDialog *>(form))
            dialog->reject();
        QFAIL(qPrintable(QStringLiteral("no button %1 to click").arg(QLatin1String(name))));
    }
    button->click();
}

int execModal(QDialog &dialog, std::function<void()> act, int leftOpen)
{
    QTimer::singleShot(0, [&dialog, act, leftOpen]() {
        QVERIFY(dialog.isVisible());
        act();
        // A dialog that act closed keeps its result, which done() would overwrite.
        if (dialog.isVisible())
            dialog.done(leftOpen);
    });
    return dialog.exec();
}

} // namespace KvxTest
