#include "widgets/kvxspellchecker.h"

#include "core/kvxlog.h"
#include "core/kvxmessage.h"
#include "platform/kvxfileplacing.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtDebug>

#include <hunspell.hxx>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

KVXSpellChecker *g_spellChecker = nullptr;

namespace {
// A word list of the user's own: far beyond any list typed word by word.
constexpr qint64 MaxUserDictionaryBytes = 64 * 1024 * 1024;
// As many links as the system itself follows in one name.
constexpr int MaxLinkHops = 40;

// The file the user's word list is kept in. The list lives in the user's own
// data folder, where only the user can put a link (dotfile managers keep such
// lists elsewhere and link them in): a link of the user's own is where the
// list lives, and reading and adding follow it. A link of another account is
// not followed, nor is one in a chain longer than the system would follow.
QByteArray wordListFile(const QString &path)
{
    QByteArray name = QFile::encodeName(path);
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info;
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode)
            || info.st_uid != ::geteuid())
            return name;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return name;
        target.truncate(int(length));
        if (!target.startsWith('/')) {
            const int slash = name.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : name.left(slash + 1));
        }
        name = target;
    }
    return name;
}

// Why the name holds no word list, where something other than a file is
// there; empty where it is a file, nothing, or cannot be looked at.
QString notAWordList(const QByteArray &file)
{
    struct stat info;
    if (::lstat(file.constData(), &info) != 0)
        return QString();
    if (S_ISDIR(info.st_mode))
        return QCoreApplication::translate("KVXSpellChecker",
                                           "Unter diesem Namen liegt ein Ordner, keine Datei.");
    if (S_ISFIFO(info.st_mode))
        return QCoreApplication::translate(
            "KVXSpellChecker", "Unter diesem Namen liegt eine Pipe (FIFO), keine Datei.");
    if (S_ISLNK(info.st_mode))
        return QCoreApplication::translate(
            "KVXSpellChecker",
            "Unter diesem Namen liegt eine Verknüpfung, der nicht gefolgt wird.");
    if (!S_ISREG(info.st_mode))
        return QCoreApplication::translate(
            "KVXSpellChecker", "Unter diesem Namen liegt ein Gerät oder Socket, keine Datei.");
    return QString();
}
} // namespace

KVXSpellChecker::KVXSpellChecker(const QString &userDictionaryPath)
    : m_userDictionaryPath(userDictionaryPath)
{
}

KVXSpellChecker::~KVXSpellChecker() = default;

void KVXSpellChecker::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged(active);
}

bool KVXSpellChecker::load(const QString &dictionaryBase)
{
    const QString affPath = dictionaryBase + QLatin1String(".aff");
    const QString dicPath = dictionaryBase + QLatin1String(".dic");
    m_hunspell.reset();
    m_codec = nullptr;
    m_loaded = false;

    // Hunspell builds an empty checker from missing files without a word;
    // that would mark every word as wrong.
    if (!QFileInfo(affPath).isReadable() || !QFileInfo(dicPath).isReadable())
        return false;
    m_hunspell.reset(new Hunspell(QFile::encodeName(affPath).constData(),
                                  QFile::encodeName(dicPath).constData()));

    m_encoding = QStringLiteral("ISO8859-1");
    QFile affix(affPath);
    if (affix.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QRegularExpression setLine(QStringLiteral("^\\s*SET\\s+([A-Z0-9\\-]+)\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
        bool firstLine = true;
        while (!affix.atEnd()) {
            // Hunspell honours a SET line wherever it stands, and many
            // dictionaries put comments and empty lines before it: stopping
            // early would feed a UTF-8 dictionary Latin-1 words.
            QByteArray bytes = affix.readLine();
            // A UTF-8 file may begin with a byte-order mark, which Hunspell
            // skips; left in place it would hide a SET line on the first line.
            if (firstLine && bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            firstLine = false;
            const QString line = QString::fromLatin1(bytes).remove(QLatin1Char('\n'));
            const QRegularExpressionMatch match = setLine.match(line);
            if (match.hasMatch()) {
                m_encoding = match.captured(1);
                qCDebug(kvxDiagnostics) << "dictionary encoding" << m_encoding;
                break;
            }
        }
        m_loaded = true;
    }

    m_codec = QTextCodec::codecForName(m_encoding.toLatin1());
    if (!m_codec) {
        // Words cannot be converted for this dictionary: refuse it rather than
        // feed Hunspell text in the wrong encoding.
        m_hunspell.reset();
        m_loaded = false;
        return false;
    }

    if (m_userDictionaryPath.isEmpty() || !m_loaded)
        return true;

    // Read without waiting at a FIFO; a list not there yet starts empty, as
    // the user's own file.
    const QByteArray path = wordListFile(m_userDictionaryPath);
    QByteArray words;
    bool read = KVXFilePlacing::readPlain(path, MaxUserDictionaryBytes, &words);
    if (!read && errno == ENOENT)
        read = KVXFilePlacing::writeNew(KVXFilePlacing::Beside::UserDictionary, path, QByteArray(),
                                        S_IRUSR | S_IWUSR)
            || errno == EEXIST;
    if (!read) {
        QString text
            = QCoreApplication::translate("KVXSpellChecker",
                                          "Anwender-Wörterbuch in %1 konnte nicht geöffnet werden")
                  .arg(m_userDictionaryPath);
        const QString cause = notAWordList(path);
        if (!cause.isEmpty())
            text += QLatin1Char('\n') + cause;
        KVXMessage::warning(nullptr, QCoreApplication::translate("KVXSpellChecker", "Dateifehler"),
                            text);
        return true;
    }
    const QString text = QTextCodec::codecForLocale()->toUnicode(words);
    for (QString word : text.split(QLatin1Char('\n'))) {
        if (word.endsWith(QLatin1Char('\r')))
            word.chop(1);
        if (!word.isEmpty())
            addWord(word);
    }
    return true;
}

bool KVXSpellChecker::spell(const QString &word) const
{
    if (!m_hunspell || !m_codec)
        return true;
    return m_hunspell->spell(m_codec->fromUnicode(word).toStdString());
}

QStringList KVXSpellChecker::suggest(const QString &word) const
{
    QStringList result;
    if (!m_hunspell || !m_codec)
        return result;
    const std::vector<std::string> list
        = m_hunspell->suggest(m_codec->fromUnicode(word).toStdString());
    for (const std::string &entry : list)
        result << m_codec->toUnicode(entry.c_str(), int(entry.size()));
    return result;
}

void KVXSpellChecker::addWord(const QString &word)
{
    if (!m_hunspell || !m_codec)
        return;
    m_hunspell->add(m_codec->fromUnicode(word).toStdString());
}

void KVXSpellChecker::ignoreWord(const QString &word)
{
    addWord(word);
}

bool KVXSpellChecker::addToUserDictionary(const QString &word, QWidget *parent)
{
    addWord(word);
    if (m_userDictionaryPath.isEmpty())
        return true;
    // Read and written whole through the file placing: a FIFO is never
    // waited for, and the list is replaced in one step. A list kept
    // elsewhere through a link is written where it is kept, the link stays.
    const QByteArray path = wordListFile(m_userDictionaryPath);
    QByteArray words;
    bool written
        = KVXFilePlacing::readPlain(path, MaxUserDictionaryBytes, &words) || errno == ENOENT;
    if (written) {
        if (!words.isEmpty() && !words.endsWith('\n'))
            words += '\n';
        words += QTextCodec::codecForLocale()->fromUnicode(word) + '\n';
        // A list the user keeps elsewhere keeps the rights the user gave it.
        struct stat info;
        const mode_t mode = ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode)
            ? mode_t(info.st_mode & 0777)
            : mode_t(S_IRUSR | S_IWUSR);
        written
            = KVXFilePlacing::writeOver(KVXFilePlacing::Beside::UserDictionary, path, words, mode);
    }
    if (!written) {
        // Write rights are the likely cause but where something other than
        // a file has the name: then that is said.
        const QString cause = notAWordList(path);
        KVXMessage::warning(
            parent, QCoreApplication::translate("KVXSpellChecker", "Dateifehler"),
            cause.isEmpty() ? QCoreApplication::translate(
                                  "KVXSpellChecker",
                                  "Anwender-Wörterbuch in %1 konnte nicht geöffnet werden.\n(Evtl. "
                                  "fehlende Schreibrechte)\nHinzufügen des Wortes nicht möglich!")
                                  .arg(m_userDictionaryPath)
                            : QCoreApplication::translate(
                                  "KVXSpellChecker",
                                  "Anwender-Wörterbuch in %1 konnte nicht geöffnet werden.\n%2\n"
                                  "Hinzufügen des Wortes nicht möglich!")
                                  .arg(m_userDictionaryPath, cause));
        return false;
    }
    return true;
}
