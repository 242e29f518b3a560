/*
 * Reads and writes keys of the [UserData] group in user.ini in the program folder. Each call opens
 * its own QSettings on the file, and writers sync before returning, so the next call sees the
 * value, even from another UserSettings object.
 */
#include "base/core/UserSettings.h"

#include <QSettings>

namespace lirra::app {

namespace {
const QString kGroup = QStringLiteral("UserData");
}

UserSettings::UserSettings(const QString& programFolder)
    : file_(programFolder + QStringLiteral("user.ini"))
{
}

int UserSettings::readPositive(const QString& key)
{
    QSettings s(file_, QSettings::IniFormat);
    s.beginGroup(kGroup);
    if (!s.contains(key)) {
        // Writing the default makes the key appear in the file on the first start, as the
        // empty-registry test checks.
        s.setValue(key, QStringLiteral("1"));
        s.sync();
        return 1;
    }
    bool ok = false;
    const int v = s.value(key).toString().trimmed().toInt(&ok);
    // Example: "x", "0" and "-3" each give 1, and " 7 " gives 7 after trimming.
    return ok && v >= 1 ? v : 1;
}

void UserSettings::writeInt(const QString& key, int value)
{
    writeString(key, QString::number(value));
}

QString UserSettings::readString(const QString& key) const
{
    QSettings s(file_, QSettings::IniFormat);
    s.beginGroup(kGroup);
    return s.value(key).toString();
}

void UserSettings::writeString(const QString& key, const QString& value)
{
    QSettings s(file_, QSettings::IniFormat);
    s.beginGroup(kGroup);
    s.setValue(key, value);
    s.sync();
}

} // namespace lirra::app
