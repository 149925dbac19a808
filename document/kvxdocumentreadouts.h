#ifndef KVXDOCUMENTREADOUTS_H
#define KVXDOCUMENTREADOUTS_H

#include <QString>

// Small read-outs of the open document for tools and checks that must not
// reach its connection themselves.

// The number of rows of one of the document's own tables; -1 for a name
// that is none of them or a table that cannot be read.
qint64 documentTableRowCount(const QString &table);

// The image ids and alignments of the two project logos as the document
// stores them; false when the project row cannot be read.
struct KVXProjectLogos
{
    int imageId = 0;
    int alignment = 0;
    int secondImageId = 0;
    int secondAlignment = 0;
};
bool readProjectLogos(KVXProjectLogos *logos);

#endif // KVXDOCUMENTREADOUTS_H
