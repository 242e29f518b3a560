#pragma once
// A site's registry row apart from its number: the site name, the speaker and
// the location. Birthdays are stored as text "yyyy/M/d", whatever the desktop's
// locale.

#include <QDate>
#include <QString>

namespace lirra::sites {

struct SpeakerData {
    QString siteName;
    QString speaker;        // FYRName
    QString sex = QStringLiteral("男");
    QString birthday;       // "yyyy/M/d"; kept as stored when it cannot be parsed
    QString job;
    QString education;
    QString languages;      // UseLanguage
    QString notes;
    QString tel;
    bool noTones = false;   // BoolNonePt
    QString address;        // FYRAddress
    QString areaCode;       // GISAreaID: the county's area code
    QString province;
    QString city;
    QString county;
    QString town;
    QString village;
};

inline QString formatBirthday(const QDate& d)
{
    return d.isValid() ? QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day()) : QString();
}

// Reads "yyyy/M/d", and the other orders older databases hold ("yyyy-MM-dd",
// "yyyy.M.d"); an invalid date when none fits.
inline QDate parseBirthday(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* f : {"yyyy/M/d", "yyyy-M-d", "yyyy.M.d", "yyyy年M月d日", "M/d/yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromUtf8(f));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace lirra::sites
