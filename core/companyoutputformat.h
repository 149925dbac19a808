#ifndef COMPANYOUTPUTFORMAT_H
#define COMPANYOUTPUTFORMAT_H

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// A company or person (a row of table company) shown as one line made of a
// few of its fields. Format 1 has three positions, format 2 four; the last
// two of each may stand in brackets. The formats are process-wide, GUI thread
// only.

// Field ids; the id is also the position in the project data dialog's lists.
enum CompanyField {
    CompanyFieldEmpty = 0,
    CompanyFieldType = 1,
    CompanyFieldFirstname = 2,
    CompanyFieldLastname = 3,
    CompanyFieldCompany = 4,
    CompanyFieldStreet = 5,
    CompanyFieldPlz = 6,
    CompanyFieldCity = 7,
    CompanyFieldTelephone = 8,
    CompanyFieldTelefax = 9,
    CompanyFieldMobile = 10,
    CompanyFieldEmail = 11
};

// Id to column name of table company; filled on first use.
const QMap<int, QString> &initCompanyFieldMap();
// "empty" for an unknown id.
QString companyFieldName(int id);
// 0 for a name that is no column of the table (exact comparison).
int companyFieldId(const QString &name);
// The text columns of table company in the order of their ids, "type" to
// "email": what a company is shown, printed and sorted by.
const QStringList &companyFieldNames();

int companyOutputFormat1FieldIdx1();
int companyOutputFormat1FieldIdx2();
int companyOutputFormat1FieldIdx3();
bool companyOutputFormat1Field2InBrackets();
bool companyOutputFormat1Field3InBrackets();
int companyOutputFormat2FieldIdx1();
int companyOutputFormat2FieldIdx2();
int companyOutputFormat2FieldIdx3();
int companyOutputFormat2FieldIdx4();
bool companyOutputFormat2Field3InBrackets();
bool companyOutputFormat2Field4InBrackets();

void setCompanyOutputFormat1FieldIdx1(int id);
void setCompanyOutputFormat1FieldIdx2(int id);
void setCompanyOutputFormat1FieldIdx3(int id);
void setCompanyOutputFormat1Field2InBrackets(bool on);
void setCompanyOutputFormat1Field3InBrackets(bool on);
void setCompanyOutputFormat2FieldIdx1(int id);
void setCompanyOutputFormat2FieldIdx2(int id);
void setCompanyOutputFormat2FieldIdx3(int id);
void setCompanyOutputFormat2FieldIdx4(int id);
void setCompanyOutputFormat2Field3InBrackets(bool on);
void setCompanyOutputFormat2Field4InBrackets(bool on);

// Both formats from and to the group "CompanyOutputFormats" of the settings
// (field keys hold column names); absent keys give format 1 = (empty,
// company, type) and format 2 = (empty, lastname, company, type), no brackets.
void loadCompanyOutputFormats();
void saveCompanyOutputFormats();

// From any source of a row's values: column name to text. Fields with empty
// values are left out with their separators. (The table model's rows are read
// through document/kvxcompanyformatrow.h.)
using CompanyFieldReader = std::function<QString(const QString &column)>;
QString companyOutputFormat1ForRow(const CompanyFieldReader &reader, const QString &separator);
QString companyOutputFormat2ForRow(const CompanyFieldReader &reader, const QString &separator);

// From the three texts that the company pickers hold; positions naming any
// other field are skipped. Empty values still bring their separators.
QString companyOutputFormat1(const QString &company, const QString &lastname, const QString &type,
                             const QString &separator);
QString companyOutputFormat2(const QString &company, const QString &lastname, const QString &type,
                             const QString &separator);

// From column values, with the printouts' fixed separators; lineBreak puts
// the last position on a new line unless a bracket is open.
QString companyOutputFormat1ForFields(const QMap<QString, QString> &fields, bool lineBreak);
QString companyOutputFormat2ForFields(const QMap<QString, QString> &fields, bool lineBreak);

#endif // COMPANYOUTPUTFORMAT_H
