/*
 * Turns a company's fields into one line of text by two configurable layouts held in a single
 * process-wide record. The setters and the settings functions change that record; each output call
 * copies it into a Layout, so a change shows from the next call on. The public output functions
 * differ only in where the values come from, a reader, three texts or a map of columns, and all
 * end in build(), which places separators and brackets. Fields are numbers in memory and column
 * names in the settings, with one map translating both ways.
 */
#include "core/companyoutputformat.h"

#include "core/cwjsettings.h"
#include "core/wjconstants.h"

namespace {

// The values here hold until loadCompanyOutputFormats() or a setter replaces them. The numbers are
// CompanyField ids, so format 1 starts as (empty, lastname, company) and format 2 as (empty,
// lastname, company, type). loadCompanyOutputFormats() has fallbacks of its own.
struct OutputFormats
{
    int f1Idx1 = 0;
    int f1Idx2 = 3;
    int f1Idx3 = 4;
    bool f1Field2InBrackets = false;
    bool f1Field3InBrackets = false;
    int f2Idx1 = 0;
    int f2Idx2 = 3;
    int f2Idx3 = 4;
    int f2Idx4 = 1;
    bool f2Field3InBrackets = false;
    bool f2Field4InBrackets = false;
};

// The one shared instance, created on first use. It has no lock, which is why callers must stay on
// one thread.
OutputFormats &formats()
{
    static OutputFormats f;
    return f;
}

// Decides two things in build(): Text keeps empty values while Row and Fields drop them, and
// Fields uses fixed separators while the other two use the caller's.
enum class Family { Row, Text, Fields };

// One layout: up to two plain positions, then the first bracketable and the
// last position. Format 1 has no second plain position (id -1).
struct Layout
{
    int plain1;
    int plain2;
    int bracketable;
    int last;
    // b1 belongs to bracketable and b2 to last. With both set, the two values share one pair of
    // brackets instead of getting one each.
    bool b1;
    bool b2;
};

// The initialiser follows the member order of Layout: the ids first, then the flags. Position 2 of
// the format is the bracketable one and position 3 the last.
Layout format1()
{
    const OutputFormats &f = formats();
    return { f.f1Idx1, -1, f.f1Idx2, f.f1Idx3, f.f1Field2InBrackets, f.f1Field3InBrackets };
}

Layout format2()
{
    const OutputFormats &f = formats();
    return { f.f2Idx1, f.f2Idx2, f.f2Idx3, f.f2Idx4, f.f2Field3InBrackets, f.f2Field4InBrackets };
}

// Such a separator is too weak inside a shared bracket, so build() puts a comma before it there.
// Only one or two spaces count; an empty string does not.
bool isBlankSeparator(const QString &s)
{
    return s == QLatin1String(" ") || s == QLatin1String("  ");
}

// value(id) gives the text of a field; namesField decides whether a position
// takes part at all.
QString build(const Layout &layout, Family family, const QString &separator, bool lineBreak,
              const std::function<bool(int)> &namesField, const std::function<QString(int)> &value)
{
    // Example with lastname "Last", company "Firm" and type "Mason" in format 2 (empty, lastname,
    // company, type), family Fields, no line break: no flags give "Last, Firm Mason", b1 alone
    // "Last, (Firm) Mason", b2 alone "Last, Firm (Mason)", both "Last, (Firm, Mason)".
    const bool useEmpty = family == Family::Text;
    const QString innerSeparator = family == Family::Fields ? QStringLiteral(", ") : separator;
    QString r;
    // True while a bracket has been opened and not closed. Beyond the third position that happens
    // only when b1 and b2 are both set.
    bool open = false;

    if (namesField(layout.plain1))
        r = value(layout.plain1);

    if (layout.plain2 >= 0 && namesField(layout.plain2)) {
        const QString v = value(layout.plain2);
        if (useEmpty || !v.isEmpty()) {
            // A separator goes in only when text already stands before it, so leading empty
            // positions leave none, even in family Text.
            if (!r.isEmpty())
                r += innerSeparator;
            r += v;
        }
    }

    if (namesField(layout.bracketable)) {
        const QString v = value(layout.bracketable);
        if (useEmpty || !v.isEmpty()) {
            if (!r.isEmpty())
                r += innerSeparator;
            if (layout.b1) {
                r += QLatin1Char('(');
                open = true;
            }
            r += v;
            // With b2 also set the bracket stays open, so that the last value can join it.
            if (layout.b1 && !layout.b2) {
                r += QLatin1Char(')');
                open = false;
            }
        }
    }

    if (namesField(layout.last)) {
        const QString v = value(layout.last);
        if (useEmpty || !v.isEmpty()) {
            if (!r.isEmpty()) {
                if (family == Family::Fields)
                    r += lineBreak && !open ? QStringLiteral("\n")
                                            : (open ? QStringLiteral(", ") : QStringLiteral(" "));
                else
                    r += open && isBlankSeparator(separator) ? QLatin1Char(',') + separator
                                                             : separator;
            }
            // If the third position was dropped as empty, nothing is open and the last value gets
            // a bracket of its own: "(Mason)".
            if (layout.b2 && !open)
                r += QLatin1Char('(');
            r += v;
            if (layout.b2)
                r += QLatin1Char(')');
        } else if (open) {
            // The last value is empty and dropped, so the bracket opened for both is closed after
            // the third: "(Firm)".
            r += QLatin1Char(')');
        }
        open = false;
    }

    // Reached with an open bracket when the last position names no usable field and its whole
    // block was skipped.
    if (open)
        r += QLatin1Char(')');
    return r;
}

// Id 0 is in the map too, as the empty field, so it has to be ruled out separately. Ids outside
// the map, such as 12, make the position drop out.
bool namesAnyField(int id)
{
    return id != 0 && initCompanyFieldMap().contains(id);
}

QString forReader(const Layout &layout, const CompanyFieldReader &reader, const QString &separator)
{
    // Calling an empty std::function would throw, so a missing reader gives an empty text.
    if (!reader)
        return QString();
    return build(layout, Family::Row, separator, false, namesAnyField,
                 [&](int id) { return reader(companyFieldName(id)); });
}

QString forTexts(const Layout &layout, const QString &company, const QString &lastname,
                 const QString &type, const QString &separator)
{
    const auto names = [](int id) {
        return id == CompanyFieldCompany || id == CompanyFieldLastname || id == CompanyFieldType;
    };
    // The final branch can stand for type without a test because build() asks for a value only
    // after names has accepted the id.
    const auto value = [&](int id) {
        return id == CompanyFieldCompany ? company : id == CompanyFieldLastname ? lastname : type;
    };
    return build(layout, Family::Text, separator, false, names, value);
}

QString forFields(const Layout &layout, const QMap<QString, QString> &fields, bool lineBreak)
{
    if (fields.isEmpty())
        return QString();
    // The separator argument stays empty because family Fields never uses it. A column absent from
    // the map reads as an empty text and is left out like an empty value.
    return build(layout, Family::Fields, QString(), lineBreak, namesAnyField,
                 [&](int id) { return fields.value(companyFieldName(id)); });
}

} // namespace

const QMap<int, QString> &initCompanyFieldMap()
{
    static const QMap<int, QString> map = { { CompanyFieldEmpty, Wj::EmptyFieldName },
                                            { CompanyFieldType, QStringLiteral("type") },
                                            { CompanyFieldFirstname, QStringLiteral("firstname") },
                                            { CompanyFieldLastname, QStringLiteral("lastname") },
                                            { CompanyFieldCompany, QStringLiteral("company") },
                                            { CompanyFieldStreet, QStringLiteral("street") },
                                            { CompanyFieldPlz, QStringLiteral("plz") },
                                            { CompanyFieldCity, QStringLiteral("city") },
                                            { CompanyFieldTelephone, QStringLiteral("telephone") },
                                            { CompanyFieldTelefax, QStringLiteral("telefax") },
                                            { CompanyFieldMobile, QStringLiteral("mobile") },
                                            { CompanyFieldEmail, QStringLiteral("email") } };
    return map;
}

QString companyFieldName(int id)
{
    return initCompanyFieldMap().value(id, Wj::EmptyFieldName);
}

const QStringList &companyFieldNames()
{
    static const QStringList names = [] {
        QStringList list;
        const QMap<int, QString> &map = initCompanyFieldMap();
        // QMap iterates in ascending key order, which gives the list its order by id.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key() != CompanyFieldEmpty)
                list << it.value();
        }
        return list;
    }();
    return names;
}

int companyFieldId(const QString &name)
{
    const QMap<int, QString> &map = initCompanyFieldMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    // The same 0 that the empty field has, so an unknown name acts as an unused position.
    return 0;
}

int companyOutputFormat1FieldIdx1()
{
    return formats().f1Idx1;
}
int companyOutputFormat1FieldIdx2()
{
    return formats().f1Idx2;
}
int companyOutputFormat1FieldIdx3()
{
    return formats().f1Idx3;
}
bool companyOutputFormat1Field2InBrackets()
{
    return formats().f1Field2InBrackets;
}
bool companyOutputFormat1Field3InBrackets()
{
    return formats().f1Field3InBrackets;
}
int companyOutputFormat2FieldIdx1()
{
    return formats().f2Idx1;
}
int companyOutputFormat2FieldIdx2()
{
    return formats().f2Idx2;
}
int companyOutputFormat2FieldIdx3()
{
    return formats().f2Idx3;
}
int companyOutputFormat2FieldIdx4()
{
    return formats().f2Idx4;
}
bool companyOutputFormat2Field3InBrackets()
{
    return formats().f2Field3InBrackets;
}
bool companyOutputFormat2Field4InBrackets()
{
    return formats().f2Field4InBrackets;
}

// The setters store the id unchecked and do not write the settings; that takes
// saveCompanyOutputFormats(). An id outside the map is skipped in the output and saved as the
// empty field's name.
void setCompanyOutputFormat1FieldIdx1(int id)
{
    formats().f1Idx1 = id;
}
void setCompanyOutputFormat1FieldIdx2(int id)
{
    formats().f1Idx2 = id;
}
void setCompanyOutputFormat1FieldIdx3(int id)
{
    formats().f1Idx3 = id;
}
void setCompanyOutputFormat1Field2InBrackets(bool on)
{
    formats().f1Field2InBrackets = on;
}
void setCompanyOutputFormat1Field3InBrackets(bool on)
{
    formats().f1Field3InBrackets = on;
}
void setCompanyOutputFormat2FieldIdx1(int id)
{
    formats().f2Idx1 = id;
}
void setCompanyOutputFormat2FieldIdx2(int id)
{
    formats().f2Idx2 = id;
}
void setCompanyOutputFormat2FieldIdx3(int id)
{
    formats().f2Idx3 = id;
}
void setCompanyOutputFormat2FieldIdx4(int id)
{
    formats().f2Idx4 = id;
}
void setCompanyOutputFormat2Field3InBrackets(bool on)
{
    formats().f2Field3InBrackets = on;
}
void setCompanyOutputFormat2Field4InBrackets(bool on)
{
    formats().f2Field4InBrackets = on;
}

void loadCompanyOutputFormats()
{
    CWjSettings settings;
    settings.beginGroup(WjKey::CompanyOutputFormats);
    // The fallback applies only when the key is absent: a missing Format1Field2 gives "company"
    // and so id 4, while a stored name that is no column gives 0, not the fallback.
    const auto field = [&](const QString &key, const char *fallback) {
        return companyFieldId(settings.value(key, QString::fromLatin1(fallback)).toString());
    };
    const auto flag = [&](const QString &key) { return settings.value(key, false).toBool(); };
    OutputFormats &f = formats();
    f.f1Idx1 = field(WjKey::Format1Field1, "empty");
    f.f1Idx2 = field(WjKey::Format1Field2, "company");
    f.f1Idx3 = field(WjKey::Format1Field3, "type");
    f.f1Field2InBrackets = flag(WjKey::Format1Field2InBrackets);
    f.f1Field3InBrackets = flag(WjKey::Format1Field3InBrackets);
    f.f2Idx1 = field(WjKey::Format2Field1, "empty");
    f.f2Idx2 = field(WjKey::Format2Field2, "lastname");
    f.f2Idx3 = field(WjKey::Format2Field3, "company");
    f.f2Idx4 = field(WjKey::Format2Field4, "type");
    f.f2Field3InBrackets = flag(WjKey::Format2Field3InBrackets);
    f.f2Field4InBrackets = flag(WjKey::Format2Field4InBrackets);
    settings.endGroup();
}

void saveCompanyOutputFormats()
{
    CWjSettings settings;
    settings.beginGroup(WjKey::CompanyOutputFormats);
    const OutputFormats &f = formats();
    // Names are written rather than ids because loadCompanyOutputFormats() looks the stored text
    // up by name; a bare number would come back as 0.
    settings.setValue(WjKey::Format1Field1, companyFieldName(f.f1Idx1));
    settings.setValue(WjKey::Format1Field2, companyFieldName(f.f1Idx2));
    settings.setValue(WjKey::Format1Field3, companyFieldName(f.f1Idx3));
    settings.setValue(WjKey::Format1Field2InBrackets, f.f1Field2InBrackets);
    settings.setValue(WjKey::Format1Field3InBrackets, f.f1Field3InBrackets);
    settings.setValue(WjKey::Format2Field1, companyFieldName(f.f2Idx1));
    settings.setValue(WjKey::Format2Field2, companyFieldName(f.f2Idx2));
    settings.setValue(WjKey::Format2Field3, companyFieldName(f.f2Idx3));
    settings.setValue(WjKey::Format2Field4, companyFieldName(f.f2Idx4));
    settings.setValue(WjKey::Format2Field3InBrackets, f.f2Field3InBrackets);
    settings.setValue(WjKey::Format2Field4InBrackets, f.f2Field4InBrackets);
    settings.endGroup();
}

QString companyOutputFormat1ForRow(const CompanyFieldReader &reader, const QString &separator)
{
    return forReader(format1(), reader, separator);
}

QString companyOutputFormat2ForRow(const CompanyFieldReader &reader, const QString &separator)
{
    return forReader(format2(), reader, separator);
}

QString companyOutputFormat1(const QString &company, const QString &lastname, const QString &type,
                             const QString &separator)
{
    return forTexts(format1(), company, lastname, type, separator);
}

QString companyOutputFormat2(const QString &company, const QString &lastname, const QString &type,
                             const QString &separator)
{
    return forTexts(format2(), company, lastname, type, separator);
}

QString companyOutputFormat1ForFields(const QMap<QString, QString> &fields, bool lineBreak)
{
    return forFields(format1(), fields, lineBreak);
}

QString companyOutputFormat2ForFields(const QMap<QString, QString> &fields, bool lineBreak)
{
    return forFields(format2(), fields, lineBreak);
}
