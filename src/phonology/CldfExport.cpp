/*
 * Exports a list of sites as a CLDF Wordlist dataset folder, and checks such a folder. exportCldf
 * reads each site's register row, its syllable table and its word table, and builds the language,
 * parameter and form CSV tables in memory. Only then does it write them, with the JSON metadata
 * and an empty sources.bib, into a temporary folder that is renamed onto the target.
 * checkCldfWordlist reads the metadata back, then checks every declared table's header, required
 * columns, IDs and the form table's references. The helpers in the anonymous namespace only
 * assemble that metadata.
 */
#include "phonology/CldfExport.h"

#include "base/comm/Unit_Comm.h"
#include "phonology/Csv.h"
#include "phonology/SyllableTable.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QUuid>

namespace lirra::phonology {

using store::quoteIdent;

namespace {

const QString kTerms = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#");

// Builds one column description whose datatype is always string. A propertyUrl is added only when
// a term is given, so columns such as Area_Code carry no term, and checkCldfWordlist keys them by
// their name instead.
QJsonObject column(const char* name, const char* term, bool required = false, const char* separator = nullptr)
{
    QJsonObject c{{QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("datatype"), QStringLiteral("string")}};
    if (term)
        c.insert(QStringLiteral("propertyUrl"), kTerms + QLatin1String(term));
    if (required)
        c.insert(QStringLiteral("required"), true);
    if (separator)
        c.insert(QStringLiteral("separator"), QLatin1String(separator));
    return c;
}

// Every table gets ID as its primary key. The foreignKeys entry is written only when at least one
// key is given.
QJsonObject table(const char* url, const char* component, const QJsonArray& columns, const QJsonArray& foreignKeys = {})
{
    QJsonObject schema{{QStringLiteral("columns"), columns}, {QStringLiteral("primaryKey"), QJsonArray{QStringLiteral("ID")}}};
    if (!foreignKeys.isEmpty())
        schema.insert(QStringLiteral("foreignKeys"), foreignKeys);
    return {{QStringLiteral("url"), QLatin1String(url)},
            {QStringLiteral("dc:conformsTo"), kTerms + QLatin1String(component)},
            {QStringLiteral("tableSchema"), schema}};
}

// The referenced column is always the ID column of the named resource file.
QJsonObject foreignKey(const char* column, const char* resource)
{
    return {{QStringLiteral("columnReference"), QJsonArray{QLatin1String(column)}},
            {QStringLiteral("reference"), QJsonObject{{QStringLiteral("resource"), QLatin1String(resource)},
                                                      {QStringLiteral("columnReference"), QJsonArray{QStringLiteral("ID")}}}}};
}

// The column lists here must keep the names and order of the header records built in exportCldf,
// because checkCldfWordlist requires each CSV's first record to equal the metadata's column names
// exactly. The separator " " on Segments declares it a blank-separated list.
QByteArray metadata()
{
    const QJsonArray languages{column("ID", "id", true), column("Name", "name"), column("Latitude", "latitude"),
                               column("Longitude", "longitude"), column("Area_Code", nullptr),
                               column("Area_Code_Revision", nullptr), column("Province", nullptr),
                               column("City", nullptr), column("County", nullptr)};
    const QJsonArray parameters{column("ID", "id", true), column("Name", "name"), column("Description", "description")};
    const QJsonArray forms{column("ID", "id", true),           column("Language_ID", "languageReference", true),
                           column("Parameter_ID", "parameterReference", true), column("Value", "value"),
                           column("Form", "form", true),       column("Segments", "segments", false, " "),
                           column("Comment", "comment")};
    QJsonObject m{
        {QStringLiteral("@context"), QStringLiteral("http://www.w3.org/ns/csvw")},
        {QStringLiteral("dc:conformsTo"), kCldfWordlist},
        {QStringLiteral("dc:source"), QStringLiteral("sources.bib")},
        {QStringLiteral("dialect"), QJsonObject{{QStringLiteral("encoding"), QStringLiteral("utf-8")},
                                                {QStringLiteral("lineTerminators"), QJsonArray{QStringLiteral("\r\n")}}}},
        {QStringLiteral("tables"),
         QJsonArray{table("forms.csv", "FormTable", forms,
                          QJsonArray{foreignKey("Language_ID", "languages.csv"), foreignKey("Parameter_ID", "parameters.csv")}),
                    table("languages.csv", "LanguageTable", languages), table("parameters.csv", "ParameterTable", parameters)}},
    };
    return QJsonDocument(m).toJson(QJsonDocument::Indented);
}

// Answers an empty string when the record has no column of that name, so a register without, say,
// GISCity gives an empty field rather than a failure.
QString text(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QString() : r.value(i).toString();
}

// A short write or a failed flush counts as a failure just as a failed open does, and the message
// carries the file's error text.
Result<void> writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return fail(QStringLiteral("无法写入 %1：%2").arg(file, f.errorString()).toStdString());
    return {};
}

} // namespace

// Nothing touches the disk until every site has been read, so a failing site returns before the
// target folder is created or changed.
Result<CldfCounts> exportCldf(store::TDataModuleAllUse& db, const QStringList& sites, const QString& folder)
{
    CldfCounts counts;
    QByteArray languages = csvRecord({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Latitude"),
                                      QStringLiteral("Longitude"), QStringLiteral("Area_Code"),
                                      QStringLiteral("Area_Code_Revision"), QStringLiteral("Province"),
                                      QStringLiteral("City"), QStringLiteral("County")});
    QByteArray parameters = csvRecord({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description")});
    QByteArray forms = csvRecord({QStringLiteral("ID"), QStringLiteral("Language_ID"), QStringLiteral("Parameter_ID"),
                                  QStringLiteral("Value"), QStringLiteral("Form"), QStringLiteral("Segments"),
                                  QStringLiteral("Comment")});
    // Shared by all sites, so the same item and gloss in two sites map to one parameter. The
    // U+001F separator keeps "ab"+"c" and "a"+"bc" apart.
    QHash<QString, QString> concepts;   // item + U+001F + gloss -> parameter ID
    store::SiteRegister reg(db);
    for (const QString& site : sites) {
        auto row = reg.row(site);
        if (!row)
            return fail(row.error());
        // Fails both when the register has no row for the site and when its word table is missing.
        if (!*row || !db.tablePresent(site))
            return fail(QStringLiteral("找不到语言点“%1”。").arg(site).toStdString());
        const QSqlRecord& r = **row;
        // The language ID is "L" plus the register ID; register ID 7 gives L7, which also prefixes
        // every form ID of that site.
        const QString lang = QStringLiteral("L") + text(r, "ID");
        const QString code = text(r, "GISAreaID");
        // Latitude and Longitude are left empty; the area-code revision is written only when there
        // is an area code.
        languages += csvRecord({lang, site, QString(), QString(), code, code.isEmpty() ? QString() : kAreaCodeRevision,
                                text(r, "GISProvince"), text(r, "GISCity"), text(r, "GISCountry")});
        ++counts.languages;

        // Each entry's form (its syllables, blank-separated) and its segments
        // (initial, final and tone, with "+" between syllables), built as text
        // row by row: a site has thousands of entries and this runs per site.
        struct Cut {
            QString form, segments;
        };
        QHash<qint64, Cut> cuts;
        // An empty stored name skips the syllable query, so every entry then falls back to its
        // trimmed transcription.
        const QString sy = db.storedTableName(syllableTableName(site));
        if (!sy.isEmpty()) {
            // Ordering by ID, then syid, then syRecNo brings each entry's syllables together and
            // in order; rows with empty syllables are left out.
            auto q = db.query(QStringLiteral("SELECT ID, syllable, ini, fn, pt FROM %1 WHERE syllable IS NOT NULL "
                                             "AND syllable <> '' ORDER BY ID, syid, syRecNo").arg(quoteIdent(sy)));
            if (!q)
                return fail(q.error());
            while (q->next()) {
                const qint64 id = q->value(0).toLongLong();
                auto it = cuts.find(id);
                const bool added = it == cuts.end();
                if (added)
                    it = cuts.insert(id, {});
                Cut& cut = it.value();
                // Example: rows (t, a, 55) then (k, o, 21) give "t a 55" after the first; the
                // second adds " +", then a blank before each part, giving "t a 55 + k o 21".
                if (!cut.segments.isEmpty())
                    cut.segments += QStringLiteral(" +");
                for (int c = 2; c <= 4; ++c)
                    if (const QString v = comm::trimBlanks(q->value(c).toString()); !v.isEmpty()) {
                        if (!cut.segments.isEmpty())
                            cut.segments += QLatin1Char(' ');
                        cut.segments += v;
                    }
                // The first row of an entry starts its form; each later row adds one blank before
                // its trimmed syllable.
                if (!added)
                    cut.form += QLatin1Char(' ');
                cut.form += comm::trimBlanks(q->value(1).toString());   // a syllable keeps the blank after it
            }
        }
        // Reading in rowid order keeps the forms in the word table's order.
        auto q = db.query(QStringLiteral("SELECT ID, Phrase, Notes, PH, BeiZhu FROM %1 ORDER BY rowid").arg(quoteIdent(db.storedTableName(site))));
        if (!q)
            return fail(q.error());
        // Declared inside the site loop, so duplicate IDs are counted within one site only.
        QHash<qint64, int> seenIds;   // the site's language is the same on every row
        while (q->next()) {
            const QString ph = q->value(3).toString();
            const QString written = comm::trimBlanks(ph);
            // An entry with a blank transcription produces no form, and since the parameter is
            // made after this point, it produces no parameter either.
            if (written.isEmpty())
                continue;   // no form to give
            const qint64 id = q->value(0).toLongLong();
            const QString item = q->value(1).toString(), gloss = q->value(2).toString();
            const QString key = item + QChar(0x1F) + gloss;
            QString param = concepts.value(key);
            if (param.isEmpty()) {
                // Parameters are numbered by first appearance across the whole export: C1, C2 and
                // so on.
                param = QStringLiteral("C%1").arg(concepts.size() + 1);
                concepts.insert(key, param);
                appendCsvRecord(parameters, {param, item, gloss});
                ++counts.parameters;
            }
            QString formId = lang + QLatin1Char('-') + QString::number(id);
            // Example: ID 12 in site L7 gives L7-12; a second row with ID 12 gives L7-12-2, and a
            // third gives L7-12-3.
            if (const int seen = seenIds[id]++; seen > 0)
                formId += QLatin1Char('-') + QString::number(seen + 1);
            const auto cut = cuts.constFind(id);
            const bool cutUp = cut != cuts.cend();
            // Value keeps the raw transcription untrimmed. Form is the joined syllables when the
            // entry has syllable rows, otherwise the trimmed transcription, in which case Segments
            // is empty.
            appendCsvRecord(forms, {formId, lang, param, ph, cutUp ? cut->form : written, cutUp ? cut->segments : QString(),
                                    q->value(4).toString()});
            ++counts.forms;
        }
    }

    // Written whole under a temporary name beside the target, then renamed.
    const QFileInfo target(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    // The target's parent folder is created when it is missing.
    QDir parent = target.dir();
    if (!parent.exists() && !QDir().mkpath(parent.path()))
        return fail(QStringLiteral("无法建立文件夹 %1").arg(parent.path()).toStdString());
    // An existing path is replaced only when it is a folder that is empty or already holds
    // Wordlist-metadata.json.
    if (target.exists()) {
        const QDir old(target.filePath());
        if (!target.isDir() || (!old.isEmpty() && !old.exists(QStringLiteral("Wordlist-metadata.json"))))
            return fail(QStringLiteral("%1 已经存在，且不是先前导出的 CLDF 数据集，没有覆盖。").arg(folder).toStdString());
    }
    // Eight characters of a fresh UUID, shared by the temporary and the aside folder names so both
    // belong to this run.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString temp = parent.filePath(QStringLiteral(".%1.tmp-%2").arg(target.fileName(), tag));
    if (!QDir().mkpath(temp))
        return fail(QStringLiteral("无法建立文件夹 %1").arg(temp).toStdString());
    // Removes only the temporary folder; an existing target is left as it was.
    auto cleanUp = [&] { QDir(temp).removeRecursively(); };
    const QDir t(temp);
    // sources.bib is written empty, matching the dc:source that the metadata names.
    const std::pair<const char*, QByteArray> files[] = {
        {"Wordlist-metadata.json", metadata()},
        {"languages.csv", languages},
        {"parameters.csv", parameters},
        {"forms.csv", forms},
        {"sources.bib", QByteArray()},
    };
    // The first file that fails to write removes the temporary folder and ends the export.
    for (const auto& [name, bytes] : files)
        if (auto r = writeFile(t.filePath(QLatin1String(name)), bytes); !r) {
            cleanUp();
            return fail(r.error());
        }
    // An existing target is first renamed aside so the new folder can take its name; if that next
    // rename fails, the old folder is renamed back.
    const QString aside = parent.filePath(QStringLiteral(".%1.old-%2").arg(target.fileName(), tag));
    if (target.exists() && !parent.rename(target.fileName(), QFileInfo(aside).fileName())) {
        cleanUp();
        return fail(QStringLiteral("无法替换 %1").arg(folder).toStdString());
    }
    if (!parent.rename(QFileInfo(temp).fileName(), target.fileName())) {
        if (QFileInfo::exists(aside))
            parent.rename(QFileInfo(aside).fileName(), target.fileName());
        cleanUp();
        return fail(QStringLiteral("无法写入 %1").arg(folder).toStdString());
    }
    // The previous export is deleted only once the new folder holds the target's name.
    if (QFileInfo::exists(aside))
        QDir(aside).removeRecursively();
    return counts;
}

// Stops at the first problem and returns its message. On success the counts are the distinct
// language IDs, the distinct parameter IDs and the number of form rows.
Result<CldfCounts> checkCldfWordlist(const QString& folder)
{
    const QDir d(folder);
    QFile mf(d.filePath(QStringLiteral("Wordlist-metadata.json")));
    if (!mf.open(QIODevice::ReadOnly))
        return fail("没有 Wordlist-metadata.json。");
    // Unparsable JSON yields an empty object, which then fails the conformsTo check.
    const QJsonObject meta = QJsonDocument::fromJson(mf.readAll()).object();
    if (meta.value(QStringLiteral("dc:conformsTo")).toString() != kCldfWordlist)
        return fail("Wordlist-metadata.json 没有声明符合 CLDF Wordlist。");
    // Required columns of each component, by their property term.
    const QHash<QString, QStringList> required = {
        {QStringLiteral("FormTable"), {QStringLiteral("id"), QStringLiteral("languageReference"),
                                       QStringLiteral("parameterReference"), QStringLiteral("form")}},
        {QStringLiteral("LanguageTable"), {QStringLiteral("id")}},
        {QStringLiteral("ParameterTable"), {QStringLiteral("id")}},
    };
    QHash<QString, QList<QHash<QString, QString>>> rows;   // component -> rows keyed by term
    for (const QJsonValue& tv : meta.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject t = tv.toObject();
        // The component is the text after '#', so ".../terms.rdf#FormTable" gives FormTable.
        const QString component = t.value(QStringLiteral("dc:conformsTo")).toString().section(QLatin1Char('#'), 1);
        QStringList names, terms;
        for (const QJsonValue& cv : t.value(QStringLiteral("tableSchema")).toObject().value(QStringLiteral("columns")).toArray()) {
            names << cv.toObject().value(QStringLiteral("name")).toString();
            terms << cv.toObject().value(QStringLiteral("propertyUrl")).toString().section(QLatin1Char('#'), 1);
        }
        const QString url = t.value(QStringLiteral("url")).toString();
        // Tables of components not listed in required have no required terms, but their header,
        // row widths and IDs are still checked.
        for (const QString& term : required.value(component))
            if (!terms.contains(term))
                return fail(QStringLiteral("%1 缺少必需的列 %2。").arg(url, term).toStdString());
        QFile f(d.filePath(url));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("没有 %1。").arg(url).toStdString());
        auto csv = readCsv(f.readAll());
        if (!csv)
            return fail(QStringLiteral("%1：%2").arg(url, QString::fromStdString(csv.error())).toStdString());
        // The header must match the metadata's column names in the same order; an empty file fails
        // here.
        if (csv->isEmpty() || csv->first() != names)
            return fail(QStringLiteral("%1 的表头与元数据不符。").arg(url).toStdString());
        QSet<QString> ids;
        for (qsizetype i = 1; i < csv->size(); ++i) {
            const QStringList& rec = csv->at(i);
            if (rec.size() != names.size())
                return fail(QStringLiteral("%1 第 %2 行的列数不对。").arg(url).arg(i + 1).toStdString());
            QHash<QString, QString> row;
            for (qsizetype c = 0; c < names.size(); ++c)
                row.insert(terms[c].isEmpty() ? names[c] : terms[c], rec[c]);
            for (const QString& term : required.value(component))
                if (row.value(term).isEmpty())
                    return fail(QStringLiteral("%1 第 %2 行的 %3 是空的。").arg(url).arg(i + 1).arg(term).toStdString());
            // IDs may hold only ASCII letters, digits, underscore and hyphen, and must be unique
            // within their table.
            static const QRegularExpression idChars(QStringLiteral("^[a-zA-Z0-9_\\-]+$"));
            if (!idChars.match(row.value(QStringLiteral("id"))).hasMatch() || ids.contains(row.value(QStringLiteral("id"))))
                return fail(QStringLiteral("%1 第 %2 行的 ID 不合规或重复。").arg(url).arg(i + 1).toStdString());
            ids.insert(row.value(QStringLiteral("id")));
            rows[component].append(row);
        }
    }
    // Presence of the three components is checked only after every declared table has been read.
    QSet<QString> declared;
    for (const QJsonValue& tv : meta.value(QStringLiteral("tables")).toArray())
        declared.insert(tv.toObject().value(QStringLiteral("dc:conformsTo")).toString().section(QLatin1Char('#'), 1));
    for (const QString& c : required.keys())
        if (!declared.contains(c))
            return fail(QStringLiteral("元数据里没有 %1。").arg(c).toStdString());
    QSet<QString> languages, parameters;
    for (const auto& r : rows.value(QStringLiteral("LanguageTable")))
        languages.insert(r.value(QStringLiteral("id")));
    for (const auto& r : rows.value(QStringLiteral("ParameterTable")))
        parameters.insert(r.value(QStringLiteral("id")));
    // Only form rows are checked against the other tables; a language or parameter that no form
    // uses is accepted.
    for (const auto& r : rows.value(QStringLiteral("FormTable"))) {
        if (!languages.contains(r.value(QStringLiteral("languageReference"))))
            return fail(QStringLiteral("形式 %1 的 Language_ID 不在 languages.csv 里。").arg(r.value(QStringLiteral("id"))).toStdString());
        if (!parameters.contains(r.value(QStringLiteral("parameterReference"))))
            return fail(QStringLiteral("形式 %1 的 Parameter_ID 不在 parameters.csv 里。").arg(r.value(QStringLiteral("id"))).toStdString());
    }
    return CldfCounts{int(languages.size()), int(parameters.size()), int(rows.value(QStringLiteral("FormTable")).size())};
}

} // namespace lirra::phonology
