#include "phonology/Correction.h"

#include "base/comm/Unit_Comm.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/Segmentation.h"
#include "phonology/Splitting.h"
#include "phonology/SyllableTable.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>

namespace lirra::phonology {

using store::quoteIdent;

namespace {

// How many corrections of one site the journal keeps.
constexpr int kJournalDepth = 20;
constexpr int kWordPhWidth = 255;

Error failText(const QString& text)
{
    return fail(text.toStdString());
}

Error sqlError(const QSqlQuery& q)
{
    const QString text = q.lastError().text();
    return failText(text.isEmpty() ? QStringLiteral("数据库错误") : text);
}

QString kindKey(CheckKind kind)
{
    switch (kind) {
    case CheckKind::Initial: return QStringLiteral("ini");
    case CheckKind::Final: return QStringLiteral("fn");
    case CheckKind::IniFn: return QStringLiteral("inifn");
    case CheckKind::Tone: return QStringLiteral("pt");
    case CheckKind::Syllable: return QStringLiteral("syllable");
    case CheckKind::SyllableRow: return QStringLiteral("row");
    }
    return {};
}

bool isBlankMark(QChar c)
{
    return c == QChar(u' ') || c == QChar(u'\u3000');
}

// The blanks that end a syllable or tone ("ta⁵⁵ " of "ta⁵⁵ ka³¹").
QString trailingBlanks(const QString& s)
{
    qsizetype i = s.size();
    while (i > 0 && isBlankMark(s.at(i - 1)))
        --i;
    return s.mid(i);
}

QString withTrailingBlanks(const QString& value, const QString& old)
{
    if (!value.isEmpty() && isBlankMark(value.back()))
        return value;
    return value + trailingBlanks(old);
}

bool blankText(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

// Where each syllable of a transcription lies, cut exactly as segmentation
// cuts it (control characters in front of a syllable are not part of it).
struct Span {
    qsizetype begin = 0, end = 0;
};
QList<Span> syllableSpans(const QString& t)
{
    QList<Span> spans;
    qsizetype pos = 0;
    while (pos < t.size()) {
        const QStringView rest = QStringView(t).mid(pos);
        if (blankText(rest))
            break;
        const QString restText = rest.toString();
        const QString s = comm::FirstSyllable(restText);
        if (s == QLatin1String("0") && !restText.startsWith(QLatin1Char('0')))
            break;
        if (s.isEmpty())
            break;
        qsizetype lead = 0;
        while (lead < s.size() && s.at(lead).unicode() < 0x20)
            ++lead;
        spans.append({pos + lead, pos + s.size()});
        pos += s.size();
    }
    return spans;
}

// --- value images for the undo journal --------------------------------------
//
// An image is the JSON text QJsonDocument's compact form gives for the row:
// an object per row, keys in code-unit order, integers as numbers, text as
// strings, a real number as {"r": x}. It is written here directly, byte for
// byte that text: building QJsonObjects per row was most of a correction's
// cost. Undo reads images back with SQLite's JSON functions.

char hexDigit(unsigned u)
{
    return char(u < 10 ? '0' + u : 'a' + u - 10);
}

void appendJsonString(QByteArray& out, QStringView s)
{
    out += '"';
    const char16_t* p = s.utf16();
    const char16_t* const end = p + s.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                out += char(u);
                continue;
            }
            out += '\\';
            switch (u) {
            case u'"': out += '"'; break;
            case u'\\': out += '\\'; break;
            case 0x08: out += 'b'; break;
            case 0x0C: out += 'f'; break;
            case 0x0A: out += 'n'; break;
            case 0x0D: out += 'r'; break;
            case 0x09: out += 't'; break;
            default:
                out += "u00";
                out += hexDigit(u >> 4);
                out += hexDigit(u & 0xF);
            }
            continue;
        }
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(u, *p++);
        else if (QChar::isSurrogate(u)) {
            // A lone surrogate has no UTF-8 form: QJsonDocument escapes it.
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigit((u >> shift) & 0xF);
            continue;
        }
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        out += char(0x80 | (c & 0x3F));
    }
    out += '"';
}

void appendImageValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull()) {
        out += "null";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Double:
        // Rare (syllable times): QJsonDocument's own number format.
        out += QJsonDocument(QJsonObject{{QStringLiteral("r"), v.toDouble()}}).toJson(QJsonDocument::Compact);
        return;
    case QMetaType::QString:
        appendJsonString(out, *static_cast<const QString*>(v.constData()));
        return;
    default:
        appendJsonString(out, v.toString());
    }
}

// The object of one result row: the columns' escaped names in key order.
class RowImager {
public:
    explicit RowImager(const QSqlRecord& rec)
    {
        for (int i = 0; i < rec.count(); ++i)
            keys_.append({rec.fieldName(i), i});
        std::sort(keys_.begin(), keys_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [name, index] : keys_) {
            QByteArray k;
            appendJsonString(k, name);
            k += ':';
            prefixes_.append(k);
        }
    }
    void append(QByteArray& out, const QSqlQuery& q) const
    {
        out += '{';
        for (qsizetype i = 0; i < keys_.size(); ++i) {
            if (i > 0)
                out += ',';
            out += prefixes_[i];
            appendImageValue(out, q.value(keys_[i].second));
        }
        out += '}';
    }

private:
    QList<std::pair<QString, int>> keys_;
    QList<QByteArray> prefixes_;
};

// Images equal as text, or as JSON (one written by an older build may differ
// in form only).
bool sameImage(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QJsonDocument x = QJsonDocument::fromJson(a.toUtf8());
    return !x.isNull() && x == QJsonDocument::fromJson(b.toUtf8());
}

// The SQL expression reading one column's value back from an image object
// (`json` an SQL expression): the inverse of appendImageValue. Column names
// are the syllable table's own (letters, digits, "_").
QString imageValue(const QString& json, const QString& column)
{
    QString key;
    for (QChar c : column)
        if ((c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('_'))
            key += c;
    const QString path = QStringLiteral("'$.\"%1\"'").arg(key);
    return QStringLiteral("CASE json_type(%1, %2) WHEN 'object' THEN %1 ->> '$.\"%3\".r' ELSE %1 ->> %2 END")
        .arg(json, path, key);
}

// Reads a syllable image back: the inverse of RowImager (an array of objects
// whose values are null, integers, strings or {"r": x}). Faster than
// QJsonDocument, which remains the way for any text this does not read.
class ImageReader {
public:
    explicit ImageReader(QStringView text) : s_(text) {}

    // Rows of (column, value); false on text of another form.
    bool read(QList<QList<std::pair<QString, QVariant>>>& rows)
    {
        if (!take(u'['))
            return false;
        if (take(u']'))
            return atEnd();
        do {
            QList<std::pair<QString, QVariant>> row;
            if (!take(u'{'))
                return false;
            if (!take(u'}')) {
                do {
                    QString key;
                    if (!string(key) || !take(u':'))
                        return false;
                    QVariant v;
                    if (!value(v))
                        return false;
                    row.append({key, v});
                } while (take(u','));
                if (!take(u'}'))
                    return false;
            }
            rows.append(row);
        } while (take(u','));
        return take(u']') && atEnd();
    }

private:
    bool atEnd() const { return i_ == s_.size(); }
    bool take(char16_t c)
    {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool string(QString& out)
    {
        if (!take(u'"'))
            return false;
        const qsizetype start = i_;
        while (i_ < s_.size() && s_[i_] != u'"' && s_[i_] != u'\\')
            ++i_;
        out = s_.mid(start, i_ - start).toString();
        while (i_ < s_.size()) {
            const QChar c = s_[i_++];
            if (c == u'"')
                return true;
            if (c != u'\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size())
                return false;
            switch (s_[i_++].unicode()) {
            case u'"': out += u'"'; break;
            case u'\\': out += u'\\'; break;
            case u'/': out += u'/'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'u': {
                if (i_ + 4 > s_.size())
                    return false;
                bool ok = false;
                const uint u = s_.mid(i_, 4).toUInt(&ok, 16);
                if (!ok)
                    return false;
                out += QChar(char16_t(u));
                i_ += 4;
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    bool number(QVariant& out)
    {
        const qsizetype start = i_;
        bool real = false;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == u'.' || c == u'e' || c == u'E')
                real = true;
            else if (!c.isDigit() && c != u'-' && c != u'+')
                break;
            ++i_;
        }
        bool ok = false;
        if (real)
            out = s_.mid(start, i_ - start).toDouble(&ok);
        else
            out = s_.mid(start, i_ - start).toLongLong(&ok);
        return ok;
    }
    bool value(QVariant& out)
    {
        if (i_ >= s_.size())
            return false;
        const QChar c = s_[i_];
        if (c == u'n') {
            if (s_.mid(i_, 4) != u"null")
                return false;
            i_ += 4;
            out = QVariant();
            return true;
        }
        if (c == u'"') {
            QString text;
            if (!string(text))
                return false;
            out = text;
            return true;
        }
        if (c == u'{') {
            // A real number: {"r": x}.
            ++i_;
            QString key;
            if (!string(key) || key != u"r" || !take(u':') || !number(out) || !take(u'}'))
                return false;
            out = out.toDouble();
            return true;
        }
        return number(out);
    }

    QStringView s_;
    qsizetype i_ = 0;
};

// A JSON array of integers, bound as one value and read by json_each().
QString idArray(const QList<qint64>& ids)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QByteArray::number(ids[i]);
    }
    out += ']';
    return QString::fromLatin1(out);
}

// The word-table row of an entry as a correction reads and writes it.
struct WordRow {
    qint64 rowid = 0;
    QVariant ph, ptList, sel, yxNum, phrase, notes;
    std::array<QVariant, 6> middleChinese;
};

const char* const kMiddleChinese[] = {"MidIni", "MidKaiHe", "MidYun", "MidShe", "MidDiao", "MidDeng"};

// One stored syllable row of an entry.
struct StoredRow {
    qint64 syRecNo = 0;
    QVariant syid;
    QString syllable, pt;
};

// An entry as the journal keys it, and its before or after image.
struct EntryKey {
    qint64 id = 0, rowid = 0;
};
struct EntryImage {
    QString word;   // the word row's written columns ("{}": no row)
    QString sy;     // every column of every syllable row of the entry
};

// Reads and writes one site's two tables, with the statements a correction needs.
class Site {
public:
    Site(store::TDataModuleAllUse& db, const QString& site) : db_(db), check_(db, site)
    {
        word_ = db.storedTableName(site);
        sy_ = check_.syllableTable();
        hasYx_ = !word_.isEmpty() && db.fieldPresent(word_, QStringLiteral("YXNum"));
        for (int i = 0; i < 6; ++i)
            hasMc_[i] = !word_.isEmpty() && db.fieldPresent(word_, QLatin1String(kMiddleChinese[i]));
    }

    Result<void> ready()
    {
        if (word_.isEmpty() || !db_.tablePresent(word_))
            return failText(QStringLiteral("找不到语言点“%1”。").arg(check_.site()));
        if (!check_.segmented())
            return failText(kMsgNoSyllableTable);
        return check_.ensureRecordNumbers();
    }

    QString word() const { return quoteIdent(word_); }
    QString sy() const { return quoteIdent(sy_); }
    const QString& syName() const { return sy_; }

    // Runs a statement prepared once per correction: the per-entry statements
    // repeat hundreds of times, and parsing them anew each time cost more than
    // running them.
    Result<QSqlQuery*> run(const QString& sql, const QVariantList& values) const
    {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            auto q = std::make_shared<QSqlQuery>(db_.database());
            q->setForwardOnly(true);
            if (!q->prepare(sql))
                return sqlError(*q);
            it = cache_.insert(sql, q);
        }
        QSqlQuery& q = **it;
        q.finish();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            return sqlError(q);
        return &q;
    }

    Result<void> exec(const QString& sql, const QVariantList& values) const
    {
        auto q = run(sql, values);
        if (!q)
            return fail(q.error());
        (*q)->finish();
        return {};
    }

    // The word rows of the entries (the first row of an ID), in one statement.
    Result<QHash<qint64, WordRow>> wordRows(const QList<qint64>& ids) const
    {
        QString cols = QStringLiteral("ID, rowid, PH, ptList, sel, Phrase, Notes");
        cols += hasYx_ ? QStringLiteral(", YXNum") : QStringLiteral(", NULL");
        for (int i = 0; i < 6; ++i)
            cols += hasMc_[i] ? QStringLiteral(", ") + QLatin1String(kMiddleChinese[i]) : QStringLiteral(", NULL");
        auto q = run(QStringLiteral("SELECT %1 FROM %2 WHERE ID IN (SELECT value FROM json_each(?)) ORDER BY rowid")
                         .arg(cols, word()),
                     {idArray(ids)});
        if (!q)
            return fail(q.error());
        QHash<qint64, WordRow> rows;
        while ((*q)->next()) {
            const qint64 id = (*q)->value(0).toLongLong();
            if (rows.contains(id))
                continue;
            WordRow& w = rows[id];
            w.rowid = (*q)->value(1).toLongLong();
            w.ph = (*q)->value(2);
            w.ptList = (*q)->value(3);
            w.sel = (*q)->value(4);
            w.phrase = (*q)->value(5);
            w.notes = (*q)->value(6);
            w.yxNum = (*q)->value(7);
            for (int i = 0; i < 6; ++i)
                w.middleChinese[i] = (*q)->value(8 + i);
        }
        (*q)->finish();
        return rows;
    }

    // The entries' syllable rows: segmented ones by syid, then any other.
    Result<QHash<qint64, QList<StoredRow>>> storedRows(const QList<qint64>& ids) const
    {
        auto q = run(QStringLiteral("SELECT ID, syRecNo, syid, syllable, pt FROM %1 "
                                    "WHERE ID IN (SELECT value FROM json_each(?)) "
                                    "ORDER BY ID, syid IS NULL, syid, syRecNo")
                         .arg(sy()),
                     {idArray(ids)});
        if (!q)
            return fail(q.error());
        QHash<qint64, QList<StoredRow>> rows;
        while ((*q)->next())
            rows[(*q)->value(0).toLongLong()].append(
                {(*q)->value(1).toLongLong(), (*q)->value(2), (*q)->value(3).toString(), (*q)->value(4).toString()});
        (*q)->finish();
        return rows;
    }

    // The journal's images of the entries as they stand, in the keys' order:
    // two statements for all of them.
    Result<QList<EntryImage>> images(const QList<EntryKey>& keys) const
    {
        QList<qint64> ids, rowids;
        for (const EntryKey& k : keys) {
            ids.append(k.id);
            rowids.append(k.rowid);
        }
        QHash<qint64, QString> words;
        {
            auto q = run(QStringLiteral("SELECT rowid, PH, ptList, sel FROM %1 WHERE rowid IN (SELECT value FROM json_each(?))")
                             .arg(word()),
                         {idArray(rowids)});
            if (!q)
                return fail(q.error());
            QByteArray text;
            while ((*q)->next()) {
                text = "{\"PH\":";
                appendImageValue(text, (*q)->value(1));
                text += ",\"ptList\":";
                appendImageValue(text, (*q)->value(2));
                text += ",\"sel\":";
                appendImageValue(text, (*q)->value(3));
                text += '}';
                words.insert((*q)->value(0).toLongLong(), QString::fromUtf8(text));
            }
            (*q)->finish();
        }
        QHash<qint64, QByteArray> sys;
        {
            auto q = run(QStringLiteral("SELECT * FROM %1 WHERE ID IN (SELECT value FROM json_each(?)) ORDER BY ID, syRecNo")
                             .arg(sy()),
                         {idArray(ids)});
            if (!q)
                return fail(q.error());
            const QSqlRecord rec = (*q)->record();
            const RowImager imager(rec);
            const int idColumn = rec.indexOf(QStringLiteral("ID"));
            while ((*q)->next()) {
                QByteArray& text = sys[(*q)->value(idColumn).toLongLong()];
                text += text.isEmpty() ? '[' : ',';
                imager.append(text, **q);
            }
            (*q)->finish();
        }
        QList<EntryImage> out;
        out.reserve(keys.size());
        for (const EntryKey& k : keys) {
            QByteArray sy = sys.value(k.id);
            sy += sy.isEmpty() ? "[]" : "]";
            out.append({words.value(k.rowid, QStringLiteral("{}")), QString::fromUtf8(sy)});
        }
        return out;
    }

    bool outsideRepresentative(const WordRow& w) const
    {
        return !w.yxNum.isNull() && w.yxNum.toLongLong() >= kRepresentativeLimit;
    }

    store::TDataModuleAllUse& db_;
    CheckSYD check_;
    QString word_, sy_;
    bool hasYx_ = false;
    std::array<bool, 6> hasMc_{};
    mutable QHash<QString, std::shared_ptr<QSqlQuery>> cache_;
};

// The widths a syllable row's parts must fit.
QString tooWideMessage(const QString& column, const QString& value, int width)
{
    return QStringLiteral("“%1”的值“%2”超过了 %3 个字符，未作修改。").arg(column, value).arg(width);
}

Result<void> checkRowWidths(const SyllableRow& r)
{
    const std::pair<const char*, const QString*> values[] = {
        {"syllable", &r.syllable},     {"ini", &r.ini},             {"fn", &r.fn},
        {"MainGlideA", &r.MainGlideA}, {"GlideBefore", &r.GlideBefore}, {"MainVowel", &r.MainVowel},
        {"GlideAfter", &r.GlideAfter}, {"tailVowel", &r.tailVowel}, {"PreIni", &r.PreIni},
        {"BasicIni", &r.BasicIni},     {"PostIni", &r.PostIni},     {"TailGlideB", &r.TailGlideB},
        {"pt", &r.pt},                 {"inifn", &r.inifn},
    };
    // The widths once: looking each name up per row showed in a profile.
    static const std::array<int, std::size(values)> widths = [&values] {
        std::array<int, std::size(values)> w{};
        for (std::size_t i = 0; i < std::size(values); ++i)
            w[i] = syllableColumnWidth(QLatin1String(values[i].first));
        return w;
    }();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const auto& [column, value] = values[i];
        if (widths[i] > 0 && value->size() > widths[i])
            return failText(tooWideMessage(QLatin1String(column), *value, widths[i]));
    }
    return {};
}

Result<void> checkEntryWidths(const QString& ph, const QString& ptList)
{
    if (ph.size() > kWordPhWidth)
        return failText(tooWideMessage(QStringLiteral("PH"), ph, kWordPhWidth));
    if (ptList.size() > kWordPtListWidth)
        return failText(tooWideMessage(QStringLiteral("ptList"), ptList, kWordPtListWidth));
    return {};
}

// The parts statement of a syllable row, bound in this order.
const QString& setPartsSql()
{
    static const QString sql = QStringLiteral(
        "syllable = ?, ini = ?, fn = ?, MainGlideA = ?, GlideBefore = ?, MainVowel = ?, GlideAfter = ?, "
        "tailVowel = ?, PreIni = ?, BasicIni = ?, PostIni = ?, TailGlideB = ?, pt = ?, inifn = ?");
    return sql;
}

QVariantList partValues(const SyllableRow& r)
{
    QVariantList v;
    for (const QString* s : {&r.syllable, &r.ini, &r.fn, &r.MainGlideA, &r.GlideBefore, &r.MainVowel,
                             &r.GlideAfter, &r.tailVowel, &r.PreIni, &r.BasicIni, &r.PostIni, &r.TailGlideB,
                             &r.pt, &r.inifn}) {
        if (!r.split)
            v << QVariant(QMetaType(QMetaType::QString));
        else
            v << (s->isNull() ? QString(QLatin1String("")) : *s);
    }
    return v;
}

QVariant textOrNull(const QString& s)
{
    return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// The journal: created on first use, one entry per correction.
class Journal {
public:
    explicit Journal(Site& site) : site_(site) {}

    Result<void> ensureTables()
    {
        store::TDataModuleAllUse& db = site_.db_;
        if (!db.tablePresent(kUndoJournalTable))
            if (auto r = db.exec(QStringLiteral(
                    "CREATE TABLE %1 (JournalID INTEGER PRIMARY KEY AUTOINCREMENT, Site TEXT, Kind TEXT, "
                    "FromText TEXT, ToText TEXT, Entries INTEGER, Rows INTEGER, SySeq INTEGER, Created TEXT)")
                                     .arg(quoteIdent(kUndoJournalTable)));
                !r)
                return r;
        if (!db.tablePresent(kUndoRowsTable)) {
            if (auto r = db.exec(QStringLiteral("CREATE TABLE %1 (JournalID INTEGER, EntryID INTEGER, WordRowid INTEGER, "
                                                "WordBefore TEXT, WordAfter TEXT, SyBefore TEXT, SyAfter TEXT)")
                                     .arg(quoteIdent(kUndoRowsTable)));
                !r)
                return r;
            if (auto r = db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (JournalID)")
                                     .arg(quoteIdent(kUndoRowsTable + QStringLiteral("_JournalID")),
                                          quoteIdent(kUndoRowsTable)));
                !r)
                return r;
        }
        return {};
    }

    Result<QVariant> sequence() const
    {
        auto seq = site_.db_.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {site_.syName()});
        if (!seq)
            return fail(seq.error());
        return *seq;
    }

    // Before the change: the entries' images.
    Result<QList<EntryImage>> before(const QList<EntryKey>& keys) const { return site_.images(keys); }

    // After the change, in its transaction: the entries' images now, beside
    // those taken before.
    Result<qint64> write(const QString& site, const QString& kind, const QString& from, const QString& to,
                         int entries, int rows, const QVariant& seq, const QList<EntryKey>& keys,
                         const QList<EntryImage>& before)
    {
        store::TDataModuleAllUse& db = site_.db_;
        if (auto r = db.exec(QStringLiteral("INSERT INTO %1 (Site, Kind, FromText, ToText, Entries, Rows, SySeq, Created) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                                 .arg(quoteIdent(kUndoJournalTable)),
                             {site, kind, from, to, entries, rows, seq,
                              QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
            !r)
            return fail(r.error());
        auto id = db.scalar(QStringLiteral("SELECT last_insert_rowid()"));
        if (!id)
            return fail(id.error());
        const qint64 journal = id->toLongLong();
        auto after = site_.images(keys);
        if (!after)
            return fail(after.error());
        const QString insert = QStringLiteral("INSERT INTO %1 (JournalID, EntryID, WordRowid, WordBefore, WordAfter, "
                                              "SyBefore, SyAfter) VALUES (?, ?, ?, ?, ?, ?, ?)")
                                   .arg(quoteIdent(kUndoRowsTable));
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (auto r = site_.exec(insert, {journal, keys[i].id, keys[i].rowid, before[i].word, (*after)[i].word,
                                             before[i].sy, (*after)[i].sy});
                !r)
                return fail(r.error());
        // Older corrections of the site beyond the journal's depth are let go.
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE JournalID IN (SELECT JournalID FROM %2 WHERE Site = ? "
                                            "ORDER BY JournalID DESC LIMIT -1 OFFSET %3)")
                                 .arg(quoteIdent(kUndoRowsTable), quoteIdent(kUndoJournalTable))
                                 .arg(kJournalDepth),
                             {site});
            !r)
            return fail(r.error());
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE JournalID IN (SELECT JournalID FROM %1 WHERE Site = ? "
                                            "ORDER BY JournalID DESC LIMIT -1 OFFSET %2)")
                                 .arg(quoteIdent(kUndoJournalTable))
                                 .arg(kJournalDepth),
                             {site});
            !r)
            return fail(r.error());
        return journal;
    }

private:
    Site& site_;
};

// --- one element ---------------------------------------------------------------

// N checked character by character, as the window refuses it.
Result<void> validate(CheckKind kind, const QString& from, const QString& to)
{
    if (kind == CheckKind::Tone) {
        if (to.count(QLatin1Char('-')) != from.count(QLatin1Char('-')))
            return failText(kMsgToneCountDiffers);
        for (QChar c : to)
            if (!IsToneMark(c) && c != QLatin1Char('-'))
                return failText(kMsgToneHasOther);
        return {};
    }
    if ((kind == CheckKind::Syllable || kind == CheckKind::SyllableRow) && comm::CountSyllables(to) >= 2)
        return failText(kMsgSingleSyllableOnly);
    for (QChar c : to) {
        switch (kind) {
        case CheckKind::Initial:
            if (IsToneMark(c) || IsVowelLetter(c))
                return failText(kMsgInitialHasToneOrVowel);
            break;
        case CheckKind::Final:
            if (IsToneMark(c))
                return failText(kMsgFinalHasTone);
            break;
        case CheckKind::IniFn:
            if (IsToneMark(c))
                return failText(kMsgIniFnHasTone);
            break;
        default:
            break;
        }
    }
    // The window's checks run one after the other, each over the whole value.
    for (QChar c : to)
        if (isChineseCharacter(c))
            return failText(nonTranscriptionCharacterMessage(c));
    return {};
}

// The SQL condition that finds the element's rows (syllable table; word table
// for tone sequences) and its bound value.
std::pair<QString, QVariant> matchCondition(CheckKind kind, const QString& from)
{
    const QString keyed = QStringLiteral("replace(replace(%1, ' ', ''), '\u3000', '') = ?");
    switch (kind) {
    case CheckKind::Initial: return {QStringLiteral("ini = ?"), from};
    case CheckKind::Final: return {QStringLiteral("fn = ?"), from};
    case CheckKind::IniFn: return {QStringLiteral("inifn = ?"), from};
    case CheckKind::Tone: return {keyed.arg(QStringLiteral("ptList")), elementKey(from)};
    case CheckKind::Syllable:
    case CheckKind::SyllableRow: return {keyed.arg(QStringLiteral("syllable")), elementKey(from)};
    }
    return {};
}

struct Hits {
    QList<qint64> entries;                 // in list order, each once
    QHash<qint64, QSet<int>> syids;        // the matched syllables (empty for tone sequences)
    QList<SkippedEntry> notFound;
};

Result<Hits> findHits(const Site& site, const CorrectionRequest& req)
{
    Hits hits;
    const bool tone = req.kind == CheckKind::Tone;
    auto [cond, value] = matchCondition(req.kind, req.from);
    QString where = QStringLiteral("WHERE ") + cond;
    if (!tone)
        where += QStringLiteral(" AND syid IS NOT NULL");
    if (req.scope == CorrectionScope::Ticked)
        where += QStringLiteral(" AND sel <> 0");
    const QString sql = tone ? QStringLiteral("SELECT ID, 0 FROM %1 %2 %3 ORDER BY rowid").arg(site.word(), where)
                             : QStringLiteral("SELECT ID, syid FROM %1 %2 %3 ORDER BY syid, ID, syRecNo").arg(site.sy(), where);
    auto add = [&](QSqlQuery& q) {
        bool any = false;
        while (q.next()) {
            any = true;
            const qint64 id = q.value(0).toLongLong();
            if (!hits.syids.contains(id))
                hits.entries.append(id);
            QSet<int>& s = hits.syids[id];
            if (!tone)
                s.insert(q.value(1).toInt());
        }
        return any;
    };
    const bool narrowed = req.scope == CorrectionScope::Current || req.kind == CheckKind::SyllableRow
                          || !req.targets.isEmpty();
    if (!narrowed) {
        auto q = site.run(sql.arg(QString()), {value});
        if (!q)
            return fail(q.error());
        add(**q);
        return hits;
    }
    if (req.targets.isEmpty())
        return failText(kMsgNoSuchEntry);
    for (const CorrectionTarget& t : req.targets) {
        QString narrow = QStringLiteral("AND ID = ?");
        QVariantList values = {value, t.id};
        if (t.syid > 0 && !tone) {
            narrow += QStringLiteral(" AND +syid = ?");  // the ID index, not the syid one
            values << t.syid;
        }
        auto q = site.run(sql.arg(narrow), values);
        if (!q)
            return fail(q.error());
        if (!add(**q))
            hits.notFound.append({t.id, QStringLiteral("not-found")});
    }
    return hits;
}

// What a correction does to one entry.
struct EntryPlan {
    qint64 id = 0;
    WordRow word;
    QString before, ph, ptList;
    QList<SyllableRow> rows;      // the entry's rows after the change, syid 1…n
    QSet<int> changed;            // syids whose parts change
    QSet<int> untick;             // syids whose sel is cleared
    QHash<int, qint64> recNo;     // syid → syRecNo of the entry's rows
};

} // namespace

QString nonTranscriptionCharacterMessage(QChar c)
{
    return QStringLiteral(" 您要修改的记音中包含非记音字符 \"") + c + QStringLiteral("\" ，无法替换，请修改！");
}

QString cannotSplitMessage(CheckKind kind, const QString& value)
{
    const QString name = kind == CheckKind::SyllableRow ? checkKindName(CheckKind::Syllable) : checkKindName(kind);
    return QStringLiteral("警告：") + name + QStringLiteral("\" ") + value
           + QStringLiteral(" \"无法切分，请检查您的记音是否正确！");
}

QString wholeChangeDoneMessage(qint64 milliseconds)
{
    return QStringLiteral(" 修改完毕！（用时： ") + QString::number(double(milliseconds) / 1000.0)
           + QStringLiteral(" 秒）");
}

QString messageCaption(const std::string& message)
{
    return QString::fromStdString(message).startsWith(QStringLiteral("警告：")) ? QStringLiteral("警告错误")
                                                                             : QStringLiteral("提示");
}

int listRowAfterModify(int remembered, int processedTicked, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    const int row = processedTicked > 0 ? remembered - processedTicked + 1 : remembered;
    return std::clamp(row, 0, rowCount - 1);
}

Correction::Correction(store::TDataModuleAllUse& db, QString site) : db_(db), site_(std::move(site)) {}

Result<CorrectionResult> Correction::modifyElement(const CorrectionRequest& req)
{
    const CheckKind kind = req.kind;
    const bool syllableKind = kind == CheckKind::Syllable || kind == CheckKind::SyllableRow;
    const QString to = syllableKind ? comm::trimBlanks(req.to) : req.to;
    if (auto r = validate(kind, req.from, to); !r)
        return fail(r.error());

    Site site(db_, site_);
    if (auto r = site.ready(); !r)
        return fail(r.error());
    CorrectionResult result;
    if (to == req.from)
        return result;

    auto hits = findHits(site, req);
    if (!hits)
        return fail(hits.error());
    result.skipped = hits->notFound;

    // The new value split as the window splits it. A refusal names the value
    // typed: segmentation's no-final message names an entry's transcription,
    // which here is not the text at fault.
    QString newIniFn;
    QStringList tones;
    switch (kind) {
    case CheckKind::Final:
        if (auto f = SplitFinal(to); !f)
            return failText(cannotSplitMessage(kind, to));
        break;
    case CheckKind::IniFn:
    case CheckKind::Syllable:
    case CheckKind::SyllableRow: {
        auto s = SplitSyllable(to);
        if (!s)
            return failText(locateSyllable(to).found ? cannotSplitMessage(kind, to) : noFinalInSyllableMessage(to));
        newIniFn = s->ini + s->fn;
        break;
    }
    case CheckKind::Tone:
        tones = to.split(QLatin1Char('-'));
        break;
    default:
        break;
    }

    // The entries' rows, read once for all of them.
    auto words = site.wordRows(hits->entries);
    if (!words)
        return fail(words.error());
    auto storedByEntry = site.storedRows(hits->entries);
    if (!storedByEntry)
        return fail(storedByEntry.error());

    QList<EntryPlan> plans;
    for (qint64 id : hits->entries) {
        const auto w = words->constFind(id);
        if (w == words->constEnd()) {
            result.skipped.append({id, QStringLiteral("not-found")});
            continue;
        }
        if (req.onlyRepresentative && site.outsideRepresentative(*w)) {
            result.skipped.append({id, QStringLiteral("not-representative")});
            continue;
        }
        EntryPlan plan;
        plan.id = id;
        plan.word = *w;
        plan.before = plan.word.ph.toString();

        // The stored rows must be what the entry's PH cuts into.
        const QList<StoredRow> noRows;
        const QList<StoredRow>* stored = &noRows;
        if (const auto it = storedByEntry->constFind(id); it != storedByEntry->constEnd())
            stored = &*it;
        const TranscriptionSegmentation old = SegmentTranscription(plan.before);
        const QList<Span> spans = syllableSpans(plan.before);
        bool inStep = !old.rows.isEmpty() && old.rows.size() == stored->size() && spans.size() == old.rows.size();
        for (qsizetype i = 0; inStep && i < stored->size(); ++i) {
            const StoredRow& r = stored->at(i);
            inStep = !r.syid.isNull() && r.syid.toInt() == i + 1 && r.syllable == old.rows[i].syllable;
        }
        if (inStep && kind == CheckKind::Tone && old.rows.size() != tones.size())
            inStep = false;
        if (!inStep) {
            result.skipped.append({id, QStringLiteral("out-of-step")});
            continue;
        }
        for (const StoredRow& r : *stored)
            plan.recNo.insert(r.syid.toInt(), r.syRecNo);

        // Only the changed syllables are replaced, from the last one back.
        const QSet<int> targets = kind == CheckKind::Tone ? QSet<int>() : hits->syids.value(id);
        QStringList newSyllables;
        QString ph = plan.before;
        for (qsizetype i = old.rows.size() - 1; i >= 0; --i) {
            const int syid = int(i) + 1;
            const SyllableRow& r = old.rows[i];
            const bool changes = kind == CheckKind::Tone || targets.contains(syid);
            if (!changes)
                continue;
            const SyllablePositions pos = locateSyllable(r.syllable);
            QString s;
            switch (kind) {
            case CheckKind::Initial: s = to + r.syllable.mid(pos.iniEnd); break;
            case CheckKind::Final: s = r.syllable.left(pos.iniEnd) + to + r.syllable.mid(pos.p); break;
            case CheckKind::IniFn: s = newIniFn + r.syllable.mid(pos.p); break;
            case CheckKind::Tone: s = r.syllable.left(pos.p) + withTrailingBlanks(tones[i], r.pt); break;
            case CheckKind::Syllable:
            case CheckKind::SyllableRow: s = withTrailingBlanks(to, r.syllable); break;
            }
            ph.replace(spans[i].begin, spans[i].end - spans[i].begin, s);
            plan.changed.insert(syid);
        }

        // Re-segmenting the new PH must give back every syllable as intended.
        const TranscriptionSegmentation now = SegmentTranscription(ph);
        bool back = now.rows.size() == old.rows.size();
        for (qsizetype i = 0; back && i < now.rows.size(); ++i) {
            const SyllableRow& n = now.rows[i];
            const SyllableRow& o = old.rows[i];
            if (!plan.changed.contains(int(i) + 1)) {
                back = n.syllable == o.syllable;
                continue;
            }
            back = n.hasVowel || !o.hasVowel;
            switch (kind) {
            case CheckKind::Initial: back = back && n.ini == to && n.fn == o.fn && n.pt == o.pt; break;
            case CheckKind::Final: back = back && n.ini == o.ini && n.fn == to && n.pt == o.pt; break;
            case CheckKind::IniFn: back = back && n.inifn == newIniFn && n.pt == o.pt; break;
            case CheckKind::Tone: back = back && n.inifn == o.inifn && elementKey(n.pt) == elementKey(tones[i]); break;
            case CheckKind::Syllable:
            case CheckKind::SyllableRow: back = back && elementKey(n.syllable) == elementKey(to); break;
            }
        }
        if (!back)
            return failText(cannotSplitMessage(kind, to));
        for (const SyllableRow& r : now.rows)
            if (plan.changed.contains(r.syid))
                if (auto x = checkRowWidths(r); !x)
                    return fail(x.error());
        if (auto x = checkEntryWidths(ph, now.ptList); !x)
            return fail(x.error());

        plan.ph = ph;
        plan.ptList = now.ptList;
        plan.rows = now.rows;
        if (kind == CheckKind::Tone) {
            for (const SyllableRow& r : now.rows)
                plan.untick.insert(r.syid);
        } else if (req.scope != CorrectionScope::Current) {
            plan.untick = plan.changed;
        }
        plans.append(plan);
    }

    for (const EntryPlan& p : plans) {
        result.changed.append({p.id, p.before, p.ph, p.ptList, int(p.changed.size())});
        ++result.entries;
        result.rows += int(p.changed.size());
    }
    if (req.dryRun || plans.isEmpty())
        return result;

    store::Transaction tx(db_.database());
    if (!tx.started())
        return failText(tx.error());
    Journal journal(site);
    if (auto r = journal.ensureTables(); !r)
        return fail(r.error());
    auto seq = journal.sequence();
    if (!seq)
        return fail(seq.error());
    QList<EntryKey> keys;
    for (const EntryPlan& p : plans)
        keys.append({p.id, p.word.rowid});
    auto images = journal.before(keys);
    if (!images)
        return fail(images.error());

    // Three statements for all entries, each reading its rows from one bound
    // JSON array: a statement per entry and row cost more than the writing.
    QByteArray wordValues = "[", phs = "[", parts = "[";
    for (const EntryPlan& p : plans) {
        const QString ptList = p.ptList;
        for (QByteArray* out : {&wordValues, &phs}) {
            if (out->size() > 1)
                *out += ',';
            *out += '[';
            *out += QByteArray::number(out == &wordValues ? p.word.rowid : p.id);
            *out += ',';
            appendJsonString(*out, p.ph);
            *out += ',';
            if (ptList.isNull())
                *out += "null";
            else
                appendJsonString(*out, ptList);
            *out += ']';
        }
        for (const SyllableRow& r : p.rows) {
            if (!p.changed.contains(r.syid))
                continue;
            if (parts.size() > 1)
                parts += ',';
            parts += '[';
            parts += QByteArray::number(p.recNo.value(r.syid));
            for (const QVariant& v : partValues(r)) {
                parts += ',';
                appendImageValue(parts, v);
            }
            parts += p.untick.contains(r.syid) ? ",1]" : ",0]";
        }
    }
    wordValues += ']';
    phs += ']';
    parts += ']';
    if (auto r = site.exec(QStringLiteral("UPDATE %1 SET PH = j.value ->> 1, ptList = j.value ->> 2, sel = 0 "
                                          "FROM json_each(?) AS j WHERE %1.rowid = j.value ->> 0")
                               .arg(site.word()),
                           {QString::fromUtf8(wordValues)});
        !r)
        return fail(r.error());
    // The syllable rows by record number (an untick leaves a NULL mark alone).
    QString set = setPartsSql();
    for (int i = 1; set.contains(QLatin1Char('?')); ++i)
        set.replace(set.indexOf(QLatin1Char('?')), 1, QStringLiteral("j.value ->> %1").arg(i));
    if (auto r = site.exec(QStringLiteral("UPDATE %1 SET %2, sel = CASE WHEN j.value ->> 15 AND sel <> 0 THEN 0 ELSE sel END "
                                          "FROM json_each(?) AS j WHERE %1.syRecNo = j.value ->> 0")
                               .arg(site.sy(), set),
                           {QString::fromUtf8(parts)});
        !r)
        return fail(r.error());
    if (auto r = site.exec(QStringLiteral("UPDATE %1 SET ph = j.value ->> 1, ptList = j.value ->> 2 "
                                          "FROM json_each(?) AS j WHERE %1.ID = j.value ->> 0")
                               .arg(site.sy()),
                           {QString::fromUtf8(phs)});
        !r)
        return fail(r.error());
    auto journalId = journal.write(site_, kindKey(kind), req.from, to, result.entries, result.rows, *seq, keys, *images);
    if (!journalId)
        return fail(journalId.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    result.undo = *journalId;
    return result;
}

Result<WholeChangeResult> Correction::modifyWhole(qint64 id, const QString& text, bool dryRun)
{
    QElapsedTimer clock;
    clock.start();
    const QString wt = comm::trimBlanks(text);
    for (QChar c : wt)
        if (isChineseCharacter(c))
            return failText(nonTranscriptionCharacterMessage(c));

    Site site(db_, site_);
    if (auto r = site.ready(); !r)
        return fail(r.error());
    auto words = site.wordRows({id});
    if (!words)
        return fail(words.error());
    if (!words->contains(id))
        return failText(kMsgNoSuchEntry);
    const WordRow word = words->value(id);

    // Every syllable is split before anything is written.
    QList<SyllableRow> rows;
    QString ptList;
    if (comm::IsBlankText(wt)) {
        SyllableRow blank;
        blank.syid = 1;
        blank.split = false;
        rows.append(blank);
    } else {
        TranscriptionSegmentation seg = SegmentTranscription(wt);
        for (const SyllableRow& r : seg.rows) {
            if (!r.hasVowel)
                return failText(noFinalInSyllableMessage(r.syllable));
            if (auto x = checkRowWidths(r); !x)
                return fail(x.error());
        }
        rows = seg.rows;
        ptList = seg.ptList;
    }
    if (auto x = checkEntryWidths(wt, ptList); !x)
        return fail(x.error());

    auto storedByEntry = site.storedRows({id});
    if (!storedByEntry)
        return fail(storedByEntry.error());
    const QList<StoredRow> stored = storedByEntry->value(id);
    // Row k is the first stored row with syid k; every other row goes.
    QHash<int, qint64> reuse;
    QList<qint64> remove;
    for (const StoredRow& r : stored) {
        const int syid = r.syid.isNull() ? 0 : r.syid.toInt();
        if (syid >= 1 && syid <= rows.size() && !reuse.contains(syid))
            reuse.insert(syid, r.syRecNo);
        else
            remove.append(r.syRecNo);
    }

    WholeChangeResult result;
    result.id = id;
    result.before = word.ph.toString();
    result.ph = wt;
    result.ptList = ptList;
    result.updated = int(reuse.size());
    result.added = int(rows.size() - reuse.size());
    result.removed = int(remove.size());
    if (dryRun) {
        result.ms = clock.elapsed();
        result.message = wholeChangeDoneMessage(result.ms);
        return result;
    }

    store::Transaction tx(db_.database());
    if (!tx.started())
        return failText(tx.error());
    Journal journal(site);
    if (auto r = journal.ensureTables(); !r)
        return fail(r.error());
    auto seq = journal.sequence();
    if (!seq)
        return fail(seq.error());
    const QList<EntryKey> keys = {{id, word.rowid}};
    auto images = journal.before(keys);
    if (!images)
        return fail(images.error());

    QString insertCols = QStringLiteral("ID, syid, syllable, ini, fn, MainGlideA, GlideBefore, MainVowel, GlideAfter, "
                                        "tailVowel, PreIni, BasicIni, PostIni, TailGlideB, pt, inifn, phrase, Notes");
    for (const char* m : kMiddleChinese)
        insertCols += QStringLiteral(", ") + QLatin1String(m);
    insertCols += QStringLiteral(", IsConfirm, sel, ph, ptList");
    QStringList marks;
    for (qsizetype i = 0, n = insertCols.count(QLatin1Char(',')) + 1; i < n; ++i)
        marks << QStringLiteral("?");
    for (const SyllableRow& r : rows) {
        if (reuse.contains(r.syid)) {
            QVariantList values = partValues(r);
            values << reuse.value(r.syid);
            if (auto x = site.exec(QStringLiteral("UPDATE %1 SET %2 WHERE syRecNo = ?").arg(site.sy(), setPartsSql()), values);
                !x)
                return fail(x.error());
            continue;
        }
        QVariantList values = {id, r.syid};
        values += partValues(r);
        values << word.phrase << word.notes;
        for (const QVariant& m : word.middleChinese)
            values << m;
        values << 0 << 0 << wt << textOrNull(ptList);
        if (auto x = site.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(site.sy(), insertCols, marks.join(QStringLiteral(", "))),
                              values);
            !x)
            return fail(x.error());
    }
    for (qint64 recNo : remove)
        if (auto x = site.exec(QStringLiteral("DELETE FROM %1 WHERE syRecNo = ?").arg(site.sy()), {recNo}); !x)
            return fail(x.error());
    if (auto x = site.exec(QStringLiteral("UPDATE %1 SET ph = ?, ptList = ? WHERE ID = ?").arg(site.sy()),
                          {wt, textOrNull(ptList), id});
        !x)
        return fail(x.error());
    if (auto x = site.exec(QStringLiteral("UPDATE %1 SET PH = ?, ptList = ? WHERE rowid = ?").arg(site.word()),
                          {wt, textOrNull(ptList), word.rowid});
        !x)
        return fail(x.error());
    auto journalId = journal.write(site_, QStringLiteral("whole"), result.before, wt, 1, int(rows.size()), *seq, keys,
                                   *images);
    if (!journalId)
        return fail(journalId.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    result.undo = *journalId;
    result.ms = clock.elapsed();
    result.message = wholeChangeDoneMessage(result.ms);
    return result;
}

Result<UndoResult> Correction::undoLast()
{
    Site site(db_, site_);
    if (auto r = site.ready(); !r)
        return fail(r.error());
    if (!db_.tablePresent(kUndoJournalTable) || !db_.tablePresent(kUndoRowsTable))
        return failText(kMsgNothingToUndo);
    auto last = db_.query(QStringLiteral("SELECT JournalID, Kind, FromText, ToText, Entries, Rows, SySeq FROM %1 "
                                         "WHERE Site = ? ORDER BY JournalID DESC LIMIT 1")
                              .arg(quoteIdent(kUndoJournalTable)),
                          {site_});
    if (!last)
        return fail(last.error());
    if (!last->next())
        return failText(kMsgNothingToUndo);
    UndoResult result;
    result.undone = last->value(0).toLongLong();
    result.kind = last->value(1).toString();
    result.from = last->value(2).toString();
    result.to = last->value(3).toString();
    result.entries = last->value(4).toInt();
    result.rows = last->value(5).toInt();
    const QVariant seq = last->value(6);

    store::Transaction tx(db_.database());
    if (!tx.started())
        return failText(tx.error());
    QList<EntryKey> keys;
    QList<EntryImage> after;
    auto rows = site.run(QStringLiteral("SELECT EntryID, WordRowid, WordAfter, SyAfter FROM %1 "
                                        "WHERE JournalID = ? ORDER BY rowid")
                             .arg(quoteIdent(kUndoRowsTable)),
                         {result.undone});
    if (!rows)
        return fail(rows.error());
    while ((*rows)->next()) {
        keys.append({(*rows)->value(0).toLongLong(), (*rows)->value(1).toLongLong()});
        after.append({(*rows)->value(2).toString(), (*rows)->value(3).toString()});
    }
    (*rows)->finish();

    // An entry changed since (by hand, a later edit or a new segmentation)
    // would lose that change: the undo is refused.
    auto now = site.images(keys);
    if (!now)
        return fail(now.error());
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!sameImage((*now)[i].word, after[i].word) || !sameImage((*now)[i].sy, after[i].sy))
            return failText(QStringLiteral("无法撤销：词条 %1 在这次修改之后又有改动。").arg(keys[i].id));

    // The before images go back in three statements, read by SQLite's JSON
    // functions straight from the journal.
    const QString rowsTable = quoteIdent(kUndoRowsTable);
    if (auto r = site.exec(QStringLiteral("UPDATE %1 SET PH = %3, ptList = %4, sel = %5 FROM %2 AS u "
                                          "WHERE u.JournalID = ? AND %1.rowid = u.WordRowid AND u.WordBefore <> '{}'")
                               .arg(site.word(), rowsTable, imageValue(QStringLiteral("u.WordBefore"), QStringLiteral("PH")),
                                    imageValue(QStringLiteral("u.WordBefore"), QStringLiteral("ptList")),
                                    imageValue(QStringLiteral("u.WordBefore"), QStringLiteral("sel"))),
                           {result.undone});
        !r)
        return fail(r.error());
    if (auto r = site.exec(QStringLiteral("DELETE FROM %1 WHERE ID IN (SELECT EntryID FROM %2 WHERE JournalID = ?)")
                               .arg(site.sy(), rowsTable),
                           {result.undone});
        !r)
        return fail(r.error());
    // The syllable rows, one prepared insert per set of columns.
    {
        QStringList befores;
        auto q = site.run(QStringLiteral("SELECT SyBefore FROM %1 WHERE JournalID = ? ORDER BY rowid").arg(rowsTable),
                          {result.undone});
        if (!q)
            return fail(q.error());
        while ((*q)->next())
            befores << (*q)->value(0).toString();
        (*q)->finish();
        for (const QString& text : befores) {
            QList<QList<std::pair<QString, QVariant>>> syRows;
            if (!ImageReader(text).read(syRows)) {
                syRows.clear();
                for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) {
                    const QJsonObject o = v.toObject();
                    QList<std::pair<QString, QVariant>> row;
                    for (auto it = o.begin(); it != o.end(); ++it) {
                        const QJsonValue j = it.value();
                        row.append({it.key(), j.isObject()   ? QVariant(j.toObject().value(QStringLiteral("r")).toDouble())
                                              : j.isDouble() ? QVariant(qint64(j.toInteger()))
                                              : j.isString() ? QVariant(j.toString())
                                                             : QVariant()});
                    }
                    syRows.append(row);
                }
            }
            QStringList lastColumns;
            QString insert;
            for (const auto& row : syRows) {
                QStringList columns;
                QVariantList values;
                for (const auto& [column, value] : row) {
                    columns << column;
                    values << value;
                }
                if (columns != lastColumns) {
                    QStringList names, marks;
                    for (const QString& c : columns) {
                        names << quoteIdent(c);
                        marks << QStringLiteral("?");
                    }
                    insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(site.sy(), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
                    lastColumns = columns;
                }
                if (auto r = site.exec(insert, values); !r)
                    return fail(r.error());
            }
        }
    }
    // Rows added by the correction had advanced the record numbers.
    if (!seq.isNull())
        if (auto r = site.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {seq, site.syName()}); !r)
            return fail(r.error());
    if (auto r = site.exec(QStringLiteral("DELETE FROM %1 WHERE JournalID = ?").arg(quoteIdent(kUndoRowsTable)),
                          {result.undone});
        !r)
        return fail(r.error());
    if (auto r = site.exec(QStringLiteral("DELETE FROM %1 WHERE JournalID = ?").arg(quoteIdent(kUndoJournalTable)),
                          {result.undone});
        !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return result;
}

Result<void> clearUndoJournal(store::TDataModuleAllUse& db, const QString& site)
{
    if (!db.tablePresent(kUndoJournalTable))
        return {};
    store::Transaction tx(db.database());
    if (!tx.started())
        return failText(tx.error());
    if (db.tablePresent(kUndoRowsTable))
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE JournalID IN (SELECT JournalID FROM %2 WHERE Site = ?)")
                                 .arg(quoteIdent(kUndoRowsTable), quoteIdent(kUndoJournalTable)),
                             {site});
            !r)
            return r;
    if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE Site = ?").arg(quoteIdent(kUndoJournalTable)), {site}); !r)
        return r;
    return tx.commit();
}

Result<void> renameUndoJournal(store::TDataModuleAllUse& db, const QString& from, const QString& to)
{
    if (!db.tablePresent(kUndoJournalTable))
        return {};
    return db.exec(QStringLiteral("UPDATE %1 SET Site = ? WHERE Site = ?").arg(quoteIdent(kUndoJournalTable)), {to, from});
}

} // namespace lirra::phonology
