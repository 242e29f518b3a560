/*
 * Keeps measured contours in a hash keyed by ContourKey::text, a tab-joined string, and mirrors it
 * to a tab-separated file. load fills the hash from the file, find and put mark keys as used, and
 * save writes back only the used keys. The order of calls is therefore load, then any mix of find
 * and put, then save.
 */
#include "phonology/ToneContourCache.h"

#include "signal/core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lirra::phonology {

namespace {

// The first line; a change in how contours are measured changes it.
const QByteArray kVersion = "lirra-tone-contours 1 trim=0.05 gap=50 points=10";

// Ten significant digits, so a reloaded value can differ from the measured one past that. Keys are
// formatted the same way each time, so a key's text matches the stored column.
QString number(double v)
{
    return QString::number(v, 'g', 10);
}

} // namespace

QString ContourKey::text() const
{
    // A gloss may hold a tab or a newline; the line must not break there.
    QString name = file;
    name.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // These seven fields must stay in step with kKeyFields in load, which rebuilds the key by
    // rejoining the first seven columns.
    return QStringList{name, QString::number(size), QString::number(mtimeMs), QString::number(count),
                       QString::number(syid), number(from), number(to)}
        .join(QLatin1Char('\t'));
}

ToneContourCache::ToneContourCache(QString file) : file_(std::move(file)) {}

QString ToneContourCache::fileFor(const QString& programFolder, const QString& site)
{
    return QDir(programFolder).filePath(QStringLiteral("cache/tone-contours/") + site + QStringLiteral(".tsv"));
}

void ToneContourCache::load()
{
    entries_.clear();
    used_.clear();
    readOk_ = false;
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kVersion)
        return;
    // Lines are read into a separate hash, and any malformed line returns early. entries_ then
    // stays empty and readOk_ false, so one bad line discards the whole file.
    QHash<QString, CachedContour> read;
    constexpr int kKeyFields = 7;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QStringList parts = QString::fromUtf8(lines[i]).split(QLatin1Char('\t'));
        if (parts.size() < kKeyFields + 2)
            return;
        const QString key = parts.mid(0, kKeyFields).join(QLatin1Char('\t'));
        CachedContour c;
        if (parts[kKeyFields] == QLatin1String("ok")) {
            // An ok line has the key, the tag, the duration and exactly kContourPoints
            // frequencies. Each frequency must be positive, and NaN fails that test too.
            if (parts.size() != kKeyFields + 2 + sig::kContourPoints)
                return;
            bool ok = false;
            c.contour.duration_ms = parts[kKeyFields + 1].toDouble(&ok);
            if (!ok)
                return;
            for (int k = 0; k < sig::kContourPoints; ++k) {
                c.contour.hz[size_t(k)] = parts[kKeyFields + 2 + k].toDouble(&ok);
                if (!ok || !(c.contour.hz[size_t(k)] > 0))
                    return;
            }
            c.usable = true;
        } else if (parts[kKeyFields] == QLatin1String("unusable") && parts.size() == kKeyFields + 2) {
            c.reason = parts[kKeyFields + 1];
        } else {
            return;
        }
        // A repeated key keeps the later line.
        read.insert(key, c);
    }
    entries_ = std::move(read);
    readOk_ = true;
}

std::optional<CachedContour> ToneContourCache::find(const ContourKey& key)
{
    const QString k = key.text();
    auto it = entries_.constFind(k);
    if (it == entries_.constEnd())
        return std::nullopt;
    used_.insert(k);
    return *it;
}

void ToneContourCache::put(const ContourKey& key, const CachedContour& value)
{
    const QString k = key.text();
    entries_.insert(k, value);
    used_.insert(k);
    dirty_ = true;
}

Result<void> ToneContourCache::save()
{
    // Entries not used this time are dropped; that alone is worth a write.
    if (!dirty_ && used_.size() == entries_.size())
        return {};
    if (!QDir().mkpath(QFileInfo(file_).path()))
        return fail(("Unable to create " + QFileInfo(file_).path()).toStdString());
    QByteArray out = kVersion + '\n';
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        if (!used_.contains(it.key()))
            continue;
        QStringList line{it.key()};
        if (it->usable) {
            line << QStringLiteral("ok") << number(it->contour.duration_ms);
            for (double hz : it->contour.hz)
                line << number(hz);
        } else {
            QString reason = it->reason;
            // A tab or newline in the reason would split the line into extra fields or lines that
            // load rejects.
            reason.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            line << QStringLiteral("unusable") << reason;
        }
        out += line.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    if (auto r = sig::SaveFile(file_.toStdString(), std::string_view(out.constData(), size_t(out.size()))); !r)
        return fail("Unable to write " + file_.toStdString() + ": " + r.error());
    // On a failed write dirty_ stays set, so a later save tries again.
    dirty_ = false;
    return {};
}

} // namespace lirra::phonology
