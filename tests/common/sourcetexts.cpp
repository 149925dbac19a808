/*
 * Collects the source texts from folders on disk and tracks which exempted lines have been used
 * up. Each pass() marks at most one exemption as used, so stale() is meaningful only after all
 * lines have been offered.
 */
#include "tests/common/sourcetexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace KvxTest {

QStringList programFolders()
{
    // Empty parts are dropped, so "a,,b" gives two folders and an unset variable gives none.
    return qEnvironmentVariable("KVX_SOURCE_FOLDERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QStringList cppSources()
{
    return { QStringLiteral("*.cpp"), QStringLiteral("*.h") };
}

QMap<QString, QString> sourceTexts(const QStringList &folders, const QStringList &nameFilters)
{
    QMap<QString, QString> texts;
    const QString root = qEnvironmentVariable("KVX_SOURCE_DIR");
    // An empty path would make QDir walk the current directory.
    if (root.isEmpty())
        return texts;
    const QDir rootDir(root);
    for (const QString &folder : folders) {
        QDirIterator it(rootDir.filePath(folder), nameFilters, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            const QString relative = rootDir.relativeFilePath(file.fileName());
            if (!file.open(QIODevice::ReadOnly)) {
                texts.insert(relative, QString());
                continue;
            }
            // An empty file is read, not unreadable: its text is empty, not null.
            QString text = QString::fromUtf8(file.readAll());
            // A null text is kept for files that failed to open.
            texts.insert(relative, text.isNull() ? QString(QLatin1String("")) : text);
        }
    }
    return texts;
}

LineExemptions::LineExemptions(const QList<Line> &lines)
    : m_lines(lines)
{
    // m_used runs parallel to m_lines, index by index.
    for (int i = 0; i < m_lines.size(); ++i)
        m_used << false;
}

bool LineExemptions::pass(const QString &file, const QString &code)
{
    const QString trimmed = code.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        // Only the offered code is trimmed, so an exemption listed with outer spaces never
        // matches. Listing the same line twice lets two copies pass.
        if (!m_used.at(i) && m_lines.at(i).file == file && m_lines.at(i).code == trimmed) {
            m_used[i] = true;
            return true;
        }
    }
    return false;
}

QStringList LineExemptions::stale() const
{
    QStringList unused;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (!m_used.at(i))
            unused << m_lines.at(i).file + QStringLiteral(": ") + m_lines.at(i).code;
    }
    return unused;
}

} // namespace KvxTest
