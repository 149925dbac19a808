#ifndef KVXSPELLCHECKER_H
#define KVXSPELLCHECKER_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

class Hunspell;
class QTextCodec;

// The one spell checker of the process (g_spellChecker): a Hunspell instance
// over the dictionary of the chosen language plus the user's own words, kept
// one per line in the user dictionary file.
class KVXSpellChecker : public QObject
{
    Q_OBJECT

public:
    explicit KVXSpellChecker(const QString &userDictionaryPath);
    ~KVXSpellChecker() override;

    // Builds the checker from "<base>.aff" and "<base>.dic" and reads the user
    // dictionary (created empty when missing). False when no usable checker
    // could be made.
    bool load(const QString &dictionaryBase);

    bool spell(const QString &word) const;
    QStringList suggest(const QString &word) const;
    // Accepts the word until the program ends.
    void addWord(const QString &word);
    void ignoreWord(const QString &word);
    // Accepts the word and appends it to the user dictionary, so that it is
    // accepted at later starts too. A dictionary that cannot be written is
    // said in a box over parent (the word still counts for this run); false
    // then.
    bool addToUserDictionary(const QString &word, QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);

    bool isLoaded() const { return m_loaded; }
    QString encoding() const { return m_encoding; }
    QString userDictionaryPath() const { return m_userDictionaryPath; }

signals:
    // Checking was switched on or off: every field that shows the checker's
    // marks draws them again.
    void activeChanged(bool active);

private:
    std::unique_ptr<Hunspell> m_hunspell;
    QString m_userDictionaryPath;
    QString m_encoding = QStringLiteral("ISO8859-1");
    QTextCodec *m_codec = nullptr;
    bool m_loaded = false;
    bool m_active = false;
};

// The one spell checker; null when the dictionary of the chosen language is
// missing. Lives until the process ends.
extern KVXSpellChecker *g_spellChecker;

#endif // KVXSPELLCHECKER_H
