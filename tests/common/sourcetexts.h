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

} // namespace KvxTest

#endif // KVX_TESTS_SOURCETEXTS_H
