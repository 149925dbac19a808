#ifndef KVX_TESTS_SOURCETEXTS_H
#define KVX_TESTS_SOURCETEXTS_H

#include <QMap>
#include <QString>
#include <QStringList>

namespace KvxTest {

// Every folder of the programs' own sources, as the build names them
// (KVX_SOURCE_FOLDERS): a floor added to the build is found without a line
// in a test.
QStringList programFolders();

// The C++ sources' name patterns, which the walk reads unless told others.
QStringList cppSources();

// The text of every file whose name matches one of the patterns (the C++
// sources by default; forms, CMakeLists.txt, …) under the folders of the
// source root (KVX_SOURCE_DIR), by path relative to that root; a null text
// where the file could not be read. Empty where the root is not set. The
// tests that hold a rule over the sources read them here, so that a floor
// added to the build is under every rule at once.
QMap<QString, QString> sourceTexts(const QStringList &folders,
                                   const QStringList &nameFilters = cppSources());

// The lines a rule over the sources lets pass, each named by its file and
// its code as it stands, trimmed. Each lets one line pass, not a copy of
// it; one that let no line pass is stale: the code it was made for moved
// or went, and what stands there now is judged afresh.
class LineExemptions
{
public:
    struct Line
    {
        QString file;
        QString code;
    };
    explicit LineExemptions(const QList<Line> &lines);
    // True where an exemption not used yet names this line.
    bool pass(const QString &file, const QString &code);
    // "file: code" of each exemption that let no line pass.
    QStringList stale() const;

private:
    QList<Line> m_lines;
    QList<bool> m_used;
};

} // namespace KvxTest

#endif // KVX_TESTS_SOURCETEXTS_H
