/*
 * Builds and looks up recording file paths from a site, a gloss and an entry number.
 * relativeRecordingPath does all the checking and assembly. MakeRecName and MakeOldRecName only
 * choose the bucket rule, prefix the program folder and pass any error through.
 * recordingCandidates lists the paths a reader tries, in order, and findRecording returns the
 * first one that exists as a file. Only findRecording touches the disk.
 */
#include "base/comm/RecordingPaths.h"

#include <QFileInfo>

namespace lirra::comm {

namespace {

// Compared with the UTF-8 byte length, so each CJK character counts as 3 bytes.
constexpr qsizetype kMaxFileNameBytes = 255;

bool hasControlOrSeparator(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return true;
    return false;
}

QString zeroPadded(qint64 n, int width)
{
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

} // namespace

// Examples: entry 0 is bucket 1 under the current rule and 0 under the legacy one; 100 is 2 and 1;
// 101 is 2 under both.
qint64 bucketNumber(qint64 entry, BucketRule rule)
{
    // Current: ceil((n + 1) / 100); legacy: ceil(n / 100). Entries are >= 0.
    return rule == BucketRule::Current ? entry / 100 + 1 : (entry + 99) / 100;
}

// A site of more than 252 UTF-8 bytes is refused, which leaves room for the bucket digits that
// follow it in the bucket folder's name.
Result<void> checkSiteFolderName(const QString& site)
{
    if (site.isEmpty() || site == QLatin1String(".") || site == QLatin1String("..")
        || hasControlOrSeparator(site))
        return fail(QStringLiteral("语言点名称“%1”不能用作文件夹名。").arg(site).toStdString());
    // The bucket folder is the site name plus at least two digits.
    if (site.toUtf8().size() + 3 > kMaxFileNameBytes)
        return fail(QStringLiteral("语言点名称太长，不能用作文件夹名。").toStdString());
    return {};
}

Result<QString> relativeRecordingPath(const QString& site, const QString& gloss, qint64 entry, BucketRule rule)
{
    if (auto r = checkSiteFolderName(site); !r)
        return fail(r.error());
    if (entry < 0)
        return fail(QStringLiteral("词条编号不能为负数：%1").arg(entry).toStdString());
    if (hasControlOrSeparator(gloss))
        return fail(QStringLiteral("义项“%1”含有不能用于文件名的字符。").arg(gloss).toStdString());
    // rightJustified does not cut, so a number of more than five digits stays whole: 123456 stays
    // "123456". A gloss of 82 three-byte characters gives exactly 255 bytes and passes; 84 give
    // 261 and are refused.
    const QString file = zeroPadded(entry, 5) + gloss + QStringLiteral(".wav");
    if (file.toUtf8().size() > kMaxFileNameBytes)
        return fail(QStringLiteral("义项太长，录音文件名超过 255 字节，请缩短义项：%1").arg(gloss).toStdString());
    // The site name appears twice: once as its own folder and once as the stem of the bucket
    // folder.
    return QStringLiteral("data/") + site + QLatin1Char('/') + site
        + zeroPadded(bucketNumber(entry, rule), 2) + QLatin1Char('/') + file;
}

Result<QString> MakeRecName(const QString& programFolder, const QString& site, const QString& gloss, qint64 entry)
{
    auto r = relativeRecordingPath(site, gloss, entry, BucketRule::Current);
    if (!r)
        return r;
    return programFolder + *r;
}

Result<QString> MakeOldRecName(const QString& programFolder, const QString& site, const QString& gloss, qint64 entry)
{
    auto r = relativeRecordingPath(site, gloss, entry, BucketRule::Legacy);
    if (!r)
        return r;
    return programFolder + *r;
}

QString shortGloss(const QString& gloss)
{
    qsizetype n = qMin<qsizetype>(6, gloss.size());
    // If the cut would end on the first half of a surrogate pair, that half is dropped, leaving 5
    // units. A gloss of 6 units or fewer is returned whole.
    if (n > 0 && n < gloss.size() && gloss.at(n - 1).isHighSurrogate())
        --n;
    return gloss.left(n);
}

QStringList recordingCandidates(const QString& programFolder, const QString& site, const QString& gloss,
                                qint64 entry, RecordingReader reader)
{
    QStringList out;
    // Failed builds are skipped silently, and a path equal to an earlier one is dropped. A gloss
    // of 6 units or fewer makes the cut path equal the full one, and for entries such as 101 the
    // legacy bucket matches the current one.
    auto add = [&](const Result<QString>& r) {
        if (r && !out.contains(*r))
            out << *r;
    };
    add(MakeRecName(programFolder, site, gloss, entry));
    add(MakeRecName(programFolder, site, shortGloss(gloss), entry));
    if (reader == RecordingReader::AllThree)
        add(MakeOldRecName(programFolder, site, gloss, entry));
    return out;
}

QString findRecording(const QString& programFolder, const QString& site, const QString& gloss, qint64 entry,
                      RecordingReader reader)
{
    // A folder with that name does not count as a recording.
    for (const QString& path : recordingCandidates(programFolder, site, gloss, entry, reader))
        if (QFileInfo(path).isFile())
            return path;
    return {};
}

QString siteFolder(const QString& programFolder, const QString& site)
{
    return programFolder + QStringLiteral("data/") + site;
}

} // namespace lirra::comm
