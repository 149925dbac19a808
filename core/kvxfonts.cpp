/*
 * Maps Windows font names to free families and compares fonts in two senses: the family a font
 * resolves to and the choice it states.
 */
#include "core/kvxfonts.h"

#include <QFont>
#include <QFontInfo>

namespace KVXFonts {

void installSubstitutions()
{
    // The order counts: DejaVu Sans is tried only where Liberation Sans is missing too.
    QFont::insertSubstitutions(
        QStringLiteral("Arial"),
        { QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") });
    QFont::insertSubstitutions(
        QStringLiteral("Times New Roman"),
        { QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif") });
    QFont::insertSubstitutions(
        QStringLiteral("Courier New"),
        { QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono") });
    QFont::insertSubstitution(QStringLiteral("MS Shell Dlg 2"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Shell Dlg"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Lucida Sans Unicode"), QStringLiteral("DejaVu Sans"));
}

QString usedFamily(const QFont &font)
{
    return QFontInfo(font).family();
}

bool sameChoice(const QFont &a, const QFont &b)
{
    // Compares the families asked for, not those drawn: Arial and Liberation Sans differ here even
    // where the substitution makes them look alike.
    return a.family() == b.family() && qFuzzyCompare(a.pointSizeF(), b.pointSizeF())
        && a.weight() == b.weight() && a.italic() == b.italic() && a.underline() == b.underline()
        && a.strikeOut() == b.strikeOut();
}

} // namespace KVXFonts
