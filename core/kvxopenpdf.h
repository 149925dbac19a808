#ifndef KVXOPENPDF_H
#define KVXOPENPDF_H

#include <QCoreApplication>
#include <QString>

// Hands a PDF the program wrote to the user's PDF program. Where no program
// opens it, the user is told at once where the file is, in one message: a
// file written and never shown looks like an output that did nothing, and
// one written for printing is otherwise lost in the temporary folder.
class KVXOpenPdf
{
    Q_DECLARE_TR_FUNCTIONS(KVXOpenPdf)

public:
    enum Purpose { ToRead, ToPrint };

    static void open(const QString &path, Purpose purpose = ToRead);
    static QString notOpenedText(const QString &path, Purpose purpose);
};

#endif // KVXOPENPDF_H
