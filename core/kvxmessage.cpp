#include "core/kvxmessage.h"

#include "core/kvxerror.h"

#include <QAbstractButton>
#include <QApplication>

namespace KVXMessage {

namespace {
Responder &responderSlot()
{
    static Responder responder;
    return responder;
}

QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons & bit)
            return QMessageBox::StandardButton(bit);
    }
    return QMessageBox::NoButton;
}
} // namespace

Responder setResponder(Responder responder)
{
    Responder previous = responderSlot();
    responderSlot() = std::move(responder);
    return previous;
}

bool hasResponder()
{
    return bool(responderSlot());
}

QMessageBox::StandardButton show(QWidget *parent, const Request &request)
{
    if (responderSlot())
        return responderSlot()(request);

    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    box.setTextFormat(request.textFormat);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    for (auto it = request.buttonTexts.cbegin(); it != request.buttonTexts.cend(); ++it) {
        if (QAbstractButton *button = box.button(it.key()))
            button->setText(it.value());
    }
    const int result = box.exec();
    return QMessageBox::StandardButton(result);
}

namespace {
Request requestFor(const KVXError &error, QMessageBox::StandardButtons buttons,
                   QMessageBox::StandardButton defaultButton)
{
    Request request;
    switch (error.severity()) {
    case KVXError::Severity::Information:
        request.icon = QMessageBox::Information;
        break;
    case KVXError::Severity::Warning:
        request.icon = QMessageBox::Warning;
        break;
    case KVXError::Severity::Critical:
        request.icon = QMessageBox::Critical;
        break;
    case KVXError::Severity::Question:
        request.icon = QMessageBox::Question;
        break;
    }
    request.title = error.title();
    request.text = error.fullText();
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return request;
}
} // namespace

QMessageBox::StandardButton showError(QWidget *parent, const KVXError &error,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
{
    if (!error.isError() || error.isCancelled()
        || (error.title().isEmpty() && error.fullText().isEmpty()))
        return QMessageBox::NoButton;
    return show(parent, requestFor(error, buttons, defaultButton));
}

User::User(QWidget *parent)
    : m_parent(parent)
{
}

User::~User() = default;

void User::tell(const KVXError &notice)
{
    showError(m_parent, notice);
}

QMessageBox::StandardButton User::ask(const Request &question)
{
    return show(m_parent, question);
}

QPointer<QWidget> User::showWhileBusy(const KVXError &notice)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    QMessageBox::Icon icon = requestFor(notice, QMessageBox::NoButton, QMessageBox::NoButton).icon;
    auto *box
        = new QMessageBox(icon, notice.title(), notice.fullText(), QMessageBox::NoButton, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    QCoreApplication::processEvents();
    return box;
}

QMessageBox::StandardButton User::ask(const KVXError &question,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
{
    return ask(requestFor(question, buttons, defaultButton));
}

QWidget *User::parent() const
{
    return m_parent;
}

static QMessageBox::StandardButton showWith(QMessageBox::Icon icon, QWidget *parent,
                                            const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return show(parent, request);
}

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return showWith(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    return showWith(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return showWith(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return showWith(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

Recorder::Recorder(QMessageBox::StandardButton answer)
    : m_answer(answer)
{
    m_previous = setResponder([this](const Request &request) {
        m_requests.append(request);
        if (!m_queue.isEmpty())
            return m_queue.takeFirst();
        if (m_answer != QMessageBox::NoButton)
            return m_answer;
        if (request.defaultButton != QMessageBox::NoButton)
            return request.defaultButton;
        return firstButton(request.buttons);
    });
}

Recorder::~Recorder()
{
    setResponder(m_previous);
}

} // namespace KVXMessage
