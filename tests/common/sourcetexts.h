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

// The text of every C++ source (*.cpp, *.h) under the folders of the source
// root (KVX_SOURCE_DIR), by path relative to that root; a null text where
// the file could not be read. Empty where the root is not set.
QMap<QString, QString> sourceTexts(const QStringList &folders);

} // namespace KvxTest

#endif // KVX_TESTS_SOURCETEXTS_H
