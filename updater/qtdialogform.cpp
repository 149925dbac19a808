#include "qtdialogform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QTimer>

#include <map>

namespace {

QString fromText(const std::string &text)
{
    QString result = QString::fromStdString(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

// A dialog laid out from its template in dialog units, which hands button
// clicks, Esc and the close box to the dialog procedure.
class TemplateDialog : public QDialog, public verprobe::DialogWindow
{
public:
    TemplateDialog(const verprobe::DialogTemplate &source, const verprobe::DialogProc &proc,
                   void (*shown)())
        : m_proc(proc)
        , m_shown(shown)
    {
        setWindowTitle(QString::fromUtf8(source.title));
        // The checker runs beside a starting kvxdesk, whose main window comes
        // up after it and takes the front: the notice must stay above it, or
        // the user never sees what waits for an answer.
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
        setModal(true);

        QFont dialogFont = font();
        dialogFont.setPointSize(8);
        setFont(dialogFont);
        const QFontMetrics metrics(dialogFont);
        const double unitX = metrics.averageCharWidth() / 4.0;
        const double unitY = metrics.height() / 8.0;
        auto rect = [unitX, unitY](int x, int y, int w, int h) {
            return QRect(qRound(x * unitX), qRound(y * unitY), qRound(w * unitX),
                         qRound(h * unitY));
        };
        setFixedSize(rect(0, 0, source.width, source.height).size());

        for (const verprobe::DialogItem &item : source.items) {
            QWidget *widget = nullptr;
            const QString text = QString::fromUtf8(item.text);
            switch (item.kind) {
            case verprobe::DialogKind::PushButton:
            case verprobe::DialogKind::DefaultPushButton: {
                auto *button = new QPushButton(text, this);
                button->setAutoDefault(false);
                button->setDefault(item.kind == verprobe::DialogKind::DefaultPushButton);
                const int id = item.id;
                connect(button, &QPushButton::clicked, this,
                        [this, id] { deliver(verprobe::DialogEvent::Command, id); });
                widget = button;
                break;
            }
            case verprobe::DialogKind::AutoCheckBox:
                widget = new QCheckBox(text, this);
                break;
            case verprobe::DialogKind::StaticText:
                widget = new QLabel(text, this);
                break;
            case verprobe::DialogKind::ListEdit:
            case verprobe::DialogKind::TextEdit: {
                auto *edit = new QPlainTextEdit(text, this);
                edit->setReadOnly(true);
                edit->setFocusPolicy(Qt::NoFocus);
                if (item.kind == verprobe::DialogKind::TextEdit) {
                    edit->setFrameShape(QFrame::NoFrame);
                    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    edit->setStyleSheet(QStringLiteral("background: transparent"));
                } else {
                    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
                }
                widget = edit;
                break;
            }
            case verprobe::DialogKind::CentredEdit: {
                auto *edit = new QLineEdit(text, this);
                edit->setReadOnly(true);
                edit->setFrame(false);
                edit->setAlignment(Qt::AlignCenter);
                edit->setFocusPolicy(Qt::NoFocus);
                edit->setStyleSheet(QStringLiteral("background: transparent"));
                widget = edit;
                break;
            }
            }
            widget->setGeometry(rect(item.x, item.y, item.width, item.height));
            if (item.id != 0)
                m_items[item.id] = widget;
        }
        deliver(verprobe::DialogEvent::Init, 0);

        // Keys are held off until the keyboard has been still for a moment
        // with the notice in front (see eventFilter).
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(verprobeNoticeQuietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] { setKeysTaken(true); });
        setKeysTaken(false);
        qApp->installEventFilter(this);
    }

    int run() { return m_ended ? m_result : exec(); }

    void setItemText(int item, const std::string &text) override
    {
        QWidget *widget = m_items.count(item) ? m_items[item] : nullptr;
        if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
            edit->setPlainText(fromText(text));
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            line->setText(fromText(text));
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(QString::fromStdString(text));
        else if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(fromText(text));
    }
    void hideItem(int item) override
    {
        if (m_items.count(item))
            m_items[item]->hide();
    }
    void setFocusItem(int item) override
    {
        if (m_items.count(item))
            m_items[item]->setFocus();
    }
    bool isChecked(int item) const override
    {
        const auto found = m_items.find(item);
        auto *box = found == m_items.end() ? nullptr : qobject_cast<QCheckBox *>(found->second);
        return box && !box->isHidden() && box->isChecked();
    }
    void end(int result) override
    {
        m_ended = true;
        m_result = result;
        done(result);
    }

protected:
    // The notice comes up while the user may be typing into another window,
    // and takes the keyboard: a blank or Enter meant for the report would
    // answer it unseen, and "Update..." would open the browser. No key is
    // taken until the keyboard has been still for a second with the notice
    // in front; each key before that is dropped and restarts the second.
    // Nor does a key whose press the notice did not see act when it is
    // released or repeats.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            break;
        default:
            return QDialog::eventFilter(watched, event);
        }
        if (!watched->isWidgetType()
            || (watched != this && !isAncestorOf(static_cast<QWidget *>(watched))))
            return QDialog::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool press = event->type() == QEvent::KeyPress;
        if (!m_keysTaken) {
            if (press)
                m_quiet.start();
            // Accepted, so that no mnemonic acts on it either.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            return true;
        }
        if (event->type() == QEvent::ShortcutOverride)
            return QDialog::eventFilter(watched, event);
        if (press && !key->isAutoRepeat()) {
            m_pressedHere.insert(key->key());
            return QDialog::eventFilter(watched, event);
        }
        if (!m_pressedHere.contains(key->key()))
            return true;
        if (!press && !key->isAutoRepeat())
            m_pressedHere.remove(key->key());
        return QDialog::eventFilter(watched, event);
    }

    void changeEvent(QEvent *event) override
    {
        QDialog::changeEvent(event);
        // Each time it comes to the front anew, as when it first shows.
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            holdKeys();
    }

    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        holdKeys();
        takeFront();
        if (m_shown) {
            const auto shown = m_shown;
            m_shown = nullptr;
            shown();
        }
        // kvxdesk's window comes up while the notice is shown and takes the
        // keyboard: the notice asks for it again once that window is there.
        for (int delay : { 300, 1000, 2500 })
            QTimer::singleShot(delay, this, [this] {
                if (!isActiveWindow())
                    takeFront();
            });
    }

    void takeFront()
    {
        raise();
        activateWindow();
    }

    // Esc: the procedure decides, as for a Cancel command.
    void reject() override { deliver(verprobe::DialogEvent::Command, verprobe::IdCancel); }

    void closeEvent(QCloseEvent *event) override
    {
        if (!m_ended)
            deliver(verprobe::DialogEvent::Close, 0);
        if (m_ended)
            event->accept();
        else
            event->ignore();
    }

private:
    void deliver(verprobe::DialogEvent event, int command) { m_proc(*this, event, command); }

    void holdKeys()
    {
        setKeysTaken(false);
        m_pressedHere.clear();
        m_quiet.start();
    }

    void setKeysTaken(bool taken)
    {
        m_keysTaken = taken;
        // Tests wait for it rather than for a guessed time.
        setProperty("verprobeKeysTaken", taken);
    }

    const verprobe::DialogProc &m_proc;
    void (*m_shown)() = nullptr;
    std::map<int, QWidget *> m_items;
    QTimer m_quiet;
    bool m_keysTaken = false;
    QSet<int> m_pressedHere;
    bool m_ended = false;
    int m_result = 0;
};

} // namespace

int verprobeShowGraphicalDialog(const verprobe::DialogTemplate *dialog,
                                const verprobe::DialogProc *proc, void (*shown)())
{
    static int argc = 1;
    static char name[] = "verprobe";
    static char *argv[] = { name, nullptr };
    // Never destroyed: the process ends right after its one dialog, and a
    // QApplication torn down by exit handlers of an unloaded module can crash.
    if (!QApplication::instance())
        new QApplication(argc, argv);
    TemplateDialog window(*dialog, *proc, shown);
    return window.run();
}
