#include "images/kvximageeditorfonts.h"

#include "core/kvxhooks.h"

#include <QFont>
#include <QFontDatabase>

static void initImageEditorResources()
{
    Q_INIT_RESOURCE(kvximages);
    Q_INIT_RESOURCE(kvximagesfont);
}

namespace KVXImageEditorFonts {

bool ensureLoaded()
{
    static int fontId = -2;
    if (fontId == -2) {
        initImageEditorResources();
        fontId
            = QFontDatabase::addApplicationFont(QStringLiteral(":/KVXImages/Fonts/wingdings.ttf"));
    }
    return fontId >= 0;
}

QStringList missingFonts()
{
    const std::function<QStringList()> &installed = kvxHooks().fontFamilies;
    const QStringList families
        = installed ? installed() : QFontDatabase().families(QFontDatabase::Any);
    QStringList missing;
    for (const QString &name : { QStringLiteral("Arial"), QStringLiteral("Wingdings"),
                                 QStringLiteral("Lucida Sans Unicode") }) {
        bool present = families.contains(name, Qt::CaseSensitive);
        // A family the program maps to an installed free font counts as there.
        // Qt keeps substitutes in lower case, hence no exact match for them.
        const QStringList substitutes = QFont::substitutes(name);
        for (const QString &substitute : substitutes)
            present = present || families.contains(substitute, Qt::CaseInsensitive);
        if (!present)
            missing.append(name);
    }
    return missing;
}

} // namespace KVXImageEditorFonts
