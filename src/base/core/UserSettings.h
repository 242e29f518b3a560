#pragma once
// "user.ini" beside the program, group [UserData]: the last entry, the last
// site position and the path of the phonetics program.

#include <QString>

namespace lirra::app {

class UserSettings {
public:
    explicit UserSettings(const QString& programFolder);

    // Reads a positive integer; a missing key is written as "1" first. A value
    // that is not a number, or below 1, reads as 1.
    int readPositive(const QString& key);
    void writeInt(const QString& key, int value);

    QString readString(const QString& key) const;
    void writeString(const QString& key, const QString& value);

    QString fileName() const { return file_; }

private:
    QString file_;
};

} // namespace lirra::app
