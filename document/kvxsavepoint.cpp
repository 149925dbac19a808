/*
 * Runs a named SQL savepoint inside a transaction guard; commit(), rollback() and the destructor
 * all go through finish(), whose first call settles the outcome.
 */
#include "document/kvxsavepoint.h"

#include "document/kvxdocument.h"

#include <QRegularExpression>
#include <QSqlQuery>

KVXSavepoint::KVXSavepoint(KVXDocument *document, const QString &name)
    : m_transaction(document)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A savepoint's name cannot be a bound parameter, so it is checked before entering the SQL
    // text: "a b" leaves m_open false, and commit() returns false.
    if (!identifier.match(name).hasMatch())
        return;
    m_name = name;
    QSqlQuery savepoint(*KVXDocument::database());
    m_open = savepoint.exec(QStringLiteral("SAVEPOINT %1").arg(m_name));
}

KVXSavepoint::~KVXSavepoint()
{
    finish(false);
}

bool KVXSavepoint::commit()
{
    return finish(true);
}

void KVXSavepoint::rollback()
{
    finish(false);
}

bool KVXSavepoint::finish(bool keep)
{
    // After commit() the destructor's finish(false) stops here, so kept work is not undone.
    if (m_done)
        return false;
    m_done = true;
    bool kept = keep && m_open;
    if (m_open) {
        QSqlQuery finish(*KVXDocument::database());
        // A savepoint that cannot be released is undone rather than left
        // half open; releasing after the rollback closes it.
        if (kept && !finish.exec(QStringLiteral("RELEASE SAVEPOINT %1").arg(m_name)))
            kept = false;
        if (!kept) {
            finish.exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(m_name));
            finish.exec(QStringLiteral("RELEASE SAVEPOINT %1").arg(m_name));
        }
    }
    // Reached even where no savepoint was opened; a false result here makes commit() fail although
    // the release succeeded.
    const bool committed = m_transaction.end();
    return kept && committed;
}
