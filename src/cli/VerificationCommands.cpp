/*
 * Implements the verification commands: inventory, element, mark, mark-all, set-mc and
 * minimal-pairs. Each command parses its arguments with parse, opens the site with openSite, which
 * yields a database plus a CheckSYD over the resolved site, and then queries or changes rows
 * through CheckSYD or MinimalPairs. Results are printed as JSON on the given out stream and errors
 * on err. Argument problems are reported before the database is opened. The dispatcher that takes
 * the streams lets a caller route output anywhere, while the two-argument overload writes to the
 * process's stdout and stderr.
 */
#include "cli/VerificationCommands.h"

#include "cli/CliOutput.h"
#include "phonology/DSW_han_CheckSYD.h"
#include "phonology/MinimalPairs.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace lirra::cli {

namespace {

using namespace lirra::phonology;

// Longest remark mark accepts, checked before the database is opened. size() counts UTF-16 code
// units.
constexpr int kRemarkWidth = 255;

// Options with a value (--kind K) and flags (--contains), then the positional words.
struct Parsed {
    // Value of each valued option; a repeated option fails the parse instead of being overwritten.
    QHash<QString, QString> options;
    // Flags in the order given; a flag may repeat, so callers that allow it only once check the
    // size.
    QStringList flags;
    QStringList words;
    // False after a repeated valued option, a valued option with no argument, or an unknown
    // option; the other fields then hold only what was read up to that point.
    bool ok = true;
};

// Only words starting with "--" and longer than two characters count as unknown options. For
// example, "--" alone, "-x" and "-5" are all kept as positional words.
Parsed parse(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    Parsed p;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (valued.contains(a)) {
            if (i + 1 >= args.size() || p.options.contains(a)) {
                p.ok = false;
                return p;
            }
            p.options.insert(a, args[++i]);
        } else if (flags.contains(a)) {
            p.flags << a;
        } else if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            p.ok = false;
            return p;
        } else {
            p.words << a;
        }
    }
    return p;
}

// The site's database, opened with the site resolved through the register.
struct Site {
    // Both objects live on the heap, so the database handed to CheckSYD keeps its address when the
    // Site is moved into the Result. db is declared first, so it is destroyed after check.
    std::unique_ptr<store::TDataModuleAllUse> db;
    std::unique_ptr<CheckSYD> check;
};

// The steps run in order, and each must succeed before the next: open the database, resolve the
// name through the register, confirm that the site's table exists, build the CheckSYD, require
// that the site is segmented, and ensure its record numbers.
Result<Site> openSite(const QString& home, const QString& given)
{
    Site s;
    s.db = std::make_unique<store::TDataModuleAllUse>(QStringLiteral("lirra-cli-verify"));
    if (auto r = s.db->open(QDir(home).filePath(store::kDatabaseFileName)); !r)
        return fail(r.error());
    store::SiteRegister reg(*s.db);
    auto name = reg.resolve(given);
    if (!name)
        return fail(name.error());
    if (!s.db->tablePresent(*name))
        return fail(QStringLiteral("找不到语言点“%1”。").arg(given).toStdString());
    s.check = std::make_unique<CheckSYD>(*s.db, *name);
    if (!s.check->segmented())
        return fail(kMsgNoSyllableTable.toStdString());
    if (auto r = s.check->ensureRecordNumbers(); !r)
        return fail(r.error());
    return s;
}

// One {value, rows} object per inventory item, in the list's order.
QJsonArray itemsJson(const QList<InventoryItem>& items)
{
    QJsonArray a;
    for (const InventoryItem& i : items)
        a.append(QJsonObject{{QStringLiteral("value"), i.value}, {QStringLiteral("rows"), i.rows}});
    return a;
}

// Each grid row becomes an array of strings, so a chart keeps its row and column layout.
QJsonArray gridJson(const QList<QStringList>& grid)
{
    QJsonArray a;
    for (const QStringList& row : grid)
        a.append(QJsonArray::fromStringList(row));
    return a;
}

// orderedJson keeps the keys in the order written. The six middleChinese entries, indices 0 to 5,
// appear under the same column names that set-mc accepts.
QString entryJson(const EntryRow& r)
{
    const auto& mc = r.middleChinese;
    return orderedJson({{"id", r.id},           {"syid", r.syid},          {"phrase", r.phrase},
                        {"Notes", r.notes},     {"ph", r.ph},              {"syllable", r.syllable},
                        {"isconfirm", r.isConfirm}, {"sel", r.sel},        {"BeiZhu", r.beiZhu},
                        {"MidIni", mc[0]},      {"MidYun", mc[1]},         {"MidDiao", mc[2]},
                        {"MidShe", mc[3]},      {"MidKaiHe", mc[4]},       {"MidDeng", mc[5]}});
}

// syid and syllable are included only for rows with a positive syRecNo.
QJsonObject comparedJson(const EntryRow& r)
{
    QJsonObject o{{QStringLiteral("id"), r.id},
                  {QStringLiteral("phrase"), r.phrase},
                  {QStringLiteral("notes"), r.notes},
                  {QStringLiteral("ph"), r.ph}};
    if (r.syRecNo > 0) {
        o.insert(QStringLiteral("syid"), r.syid);
        o.insert(QStringLiteral("syllable"), r.syllable);
    }
    return o;
}

// The element a VALUE names; for the kind row an entry ID naming its first syllable row.
Result<QString> elementOf(const CheckSYD& check, CheckKind kind, const QString& value)
{
    // For other kinds, syllable and tone values are passed through elementKey, and the rest are
    // used as given.
    if (kind != CheckKind::SyllableRow)
        return kind == CheckKind::Syllable || kind == CheckKind::Tone ? elementKey(value) : value;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    if (!ok)
        return fail(kMsgIdNotNumber.toStdString());
    auto first = check.firstRowOfEntry(id);
    if (!first)
        return fail(first.error());
    // firstRowOfEntry separates a failed lookup, which is the outer error, from an entry that
    // doesn't exist, which is an empty inner value.
    if (!*first)
        return fail(kMsgNoSuchEntry.toStdString());
    return QString::number((*first)->syRecNo);
}

int fromError(QTextStream& err, const std::string& message)
{
    return error(err, QString::fromStdString(message));
}

// An absent --kind is passed to checkKindFromKey as an empty string.
std::optional<CheckKind> kindOption(const Parsed& p)
{
    return checkKindFromKey(p.options.value(QStringLiteral("--kind")));
}

int inventory(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral("usage: lirra-cli inventory SITE --kind ini|fn|inifn|pt|syllable");
    const Parsed p = parse(args, {QStringLiteral("--kind")}, {});
    const auto kind = kindOption(p);
    // The row kind is refused here because it names an entry, not a set of elements with an
    // inventory.
    if (!p.ok || p.words.size() != 1 || !kind || *kind == CheckKind::SyllableRow)
        return usageError(err, kUsage);
    auto site = openSite(home, p.words[0]);
    if (!site)
        return fromError(err, site.error());
    // build() must run before inventories() is read.
    if (auto r = site->check->build(); !r)
        return fromError(err, r.error());
    const Inventories& inv = site->check->inventories();
    QJsonObject o{{QStringLiteral("kind"), p.options.value(QStringLiteral("--kind"))},
                  {QStringLiteral("count"), inv.count(*kind)},
                  {QStringLiteral("pane"), countPaneText(*kind, inv.count(*kind))}};
    // Tones come as kToneListCount separate lists, each keyed by toneListName. Every other kind
    // has one item list, and some kinds add extra fields below.
    if (*kind == CheckKind::Tone) {
        QJsonObject lists;
        for (int i = 0; i < kToneListCount; ++i)
            lists.insert(toneListName(i), itemsJson(inv.tones[i]));
        o.insert(QStringLiteral("lists"), lists);
    } else {
        o.insert(QStringLiteral("items"), itemsJson(inv.items(*kind)));
    }
    if (*kind == CheckKind::Final) {
        o.insert(QStringLiteral("chart"), gridJson(inv.chart.texts()));
        o.insert(QStringLiteral("unplaced"), QJsonArray::fromStringList(inv.chart.unplaced));
    }
    if (*kind == CheckKind::IniFn)
        o.insert(QStringLiteral("table"), gridJson(inv.iniFnTable()));
    printJson(out, o);
    return kExitOk;
}

int element(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral("usage: lirra-cli element SITE --kind ini|fn|inifn|pt|syllable|row VALUE");
    const Parsed p = parse(args, {QStringLiteral("--kind")}, {});
    const auto kind = kindOption(p);
    // Two positional words are needed: the site, then the value.
    if (!p.ok || p.words.size() != 2 || !kind)
        return usageError(err, kUsage);
    auto site = openSite(home, p.words[0]);
    if (!site)
        return fromError(err, site.error());
    auto value = elementOf(*site->check, *kind, p.words[1]);
    if (!value)
        return fromError(err, value.error());
    auto rows = site->check->entries(*kind, *value);
    if (!rows)
        return fromError(err, rows.error());
    // An element with no rows prints nothing and still exits 0.
    for (const EntryRow& r : *rows)
        printLine(out, entryJson(r));
    return kExitOk;
}

// "0" or "1" into on; false for anything else.
bool parseSwitch(const QString& text, bool& on)
{
    // On failure, on is left unchanged. For example, "true" and "01" are both refused.
    if (text != QLatin1String("0") && text != QLatin1String("1"))
        return false;
    on = text == QLatin1String("1");
    return true;
}

int mark(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral(
        "usage: lirra-cli mark SITE --kind K --id ID [--syid N] [--confirm 0|1] [--select 0|1] [--remark TEXT]");
    const Parsed p = parse(args,
                           {QStringLiteral("--kind"), QStringLiteral("--id"), QStringLiteral("--syid"),
                            QStringLiteral("--confirm"), QStringLiteral("--select"), QStringLiteral("--remark")},
                           {});
    const auto kind = kindOption(p);
    if (!p.ok || p.words.size() != 1 || !kind)
        return usageError(err, kUsage);
    bool idOk = false, syidOk = true;
    EntryRow row;
    // A missing --id reads as an empty string, which fails toLongLong and gives a usage error.
    row.id = p.options.value(QStringLiteral("--id")).toLongLong(&idOk);
    if (p.options.contains(QStringLiteral("--syid")))
        row.syid = p.options.value(QStringLiteral("--syid")).toInt(&syidOk);
    else
        syidOk = *kind == CheckKind::Tone;
    bool confirm = false, select = false;
    const bool hasConfirm = p.options.contains(QStringLiteral("--confirm"));
    const bool hasSelect = p.options.contains(QStringLiteral("--select"));
    if (!idOk || !syidOk || (hasConfirm && !parseSwitch(p.options.value(QStringLiteral("--confirm")), confirm))
        || (hasSelect && !parseSwitch(p.options.value(QStringLiteral("--select")), select)))
        return usageError(err, kUsage);
    const bool hasRemark = p.options.contains(QStringLiteral("--remark"));
    if (hasRemark && p.options.value(QStringLiteral("--remark")).size() > kRemarkWidth)
        return usageError(err, QStringLiteral("lirra-cli mark: a remark holds at most %1 characters").arg(kRemarkWidth));

    auto site = openSite(home, p.words[0]);
    if (!site)
        return fromError(err, site.error());
    CheckSYD& check = *site->check;
    // The row on record is read again first, so each change starts from the database's current
    // values rather than from the sparse row built above.
    auto current = check.reread(*kind, row);
    if (!current)
        return fromError(err, current.error());
    // The changes are applied in a fixed order: confirm, then select, then remark. Each one works
    // on the row returned by the step before, and the chain stops at the first error.
    if (hasConfirm)
        current = check.setConfirm(*kind, *current, confirm);
    if (current && hasSelect)
        current = check.setSelected(*kind, *current, select);
    if (current && hasRemark)
        current = check.setRemark(*kind, *current, p.options.value(QStringLiteral("--remark")));
    if (!current)
        return fromError(err, current.error());
    // The printed row is the one returned by the last step, or the reread row when no change
    // option was given.
    printLine(out, orderedJson({{"ID", current->id},
                                {"syid", current->syid},
                                {"isconfirm", current->isConfirm},
                                {"sel", current->sel},
                                {"BeiZhu", current->beiZhu}}));
    return kExitOk;
}

int markAll(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral("usage: lirra-cli mark-all SITE --kind K VALUE --select 0|1");
    const Parsed p = parse(args, {QStringLiteral("--kind"), QStringLiteral("--select")}, {});
    const auto kind = kindOption(p);
    bool on = false;
    // A missing --select reads as an empty string, which parseSwitch refuses, so --select is
    // required.
    if (!p.ok || p.words.size() != 2 || !kind || !parseSwitch(p.options.value(QStringLiteral("--select")), on))
        return usageError(err, kUsage);
    auto site = openSite(home, p.words[0]);
    if (!site)
        return fromError(err, site.error());
    auto value = elementOf(*site->check, *kind, p.words[1]);
    if (!value)
        return fromError(err, value.error());
    // n is the number of rows that selectAll reports.
    auto n = site->check->selectAll(*kind, *value, on);
    if (!n)
        return fromError(err, n.error());
    printLine(out, orderedJson({{"rows", *n}}));
    return kExitOk;
}

int setMiddleChinese(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral(
        "usage: lirra-cli set-mc SITE --id ID --column MidIni|MidYun|MidDiao|MidShe|MidKaiHe|MidDeng VALUE");
    const Parsed p = parse(args, {QStringLiteral("--id"), QStringLiteral("--column")}, {});
    bool idOk = false;
    const qint64 id = p.options.value(QStringLiteral("--id")).toLongLong(&idOk);
    const QString column = p.options.value(QStringLiteral("--column"));
    const auto& columns = middleChineseColumns();
    // The column must be one of the names in middleChineseColumns(); the value is the second
    // positional word.
    if (!p.ok || p.words.size() != 2 || !idOk || std::find(columns.begin(), columns.end(), column) == columns.end())
        return usageError(err, kUsage);
    auto site = openSite(home, p.words[0]);
    if (!site)
        return fromError(err, site.error());
    auto n = site->check->setMiddleChinese(id, column, p.words[1]);
    if (!n)
        return fromError(err, n.error());
    printLine(out, orderedJson({{"ID", id}, {"rows", *n}}));
    return kExitOk;
}

int minimalPairs(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral(
        "usage: lirra-cli minimal-pairs SITE (--kind ini|fn|inifn|pt|syllable|ph | --contains) A B");
    const Parsed p = parse(args, {QStringLiteral("--kind")}, {QStringLiteral("--contains")});
    const bool manual = p.flags.contains(QStringLiteral("--contains"));
    const QString kindName = p.options.value(QStringLiteral("--kind"));
    const auto field = compareFieldFromName(kindName);
    // Exactly one of --kind or --contains is required, since manual must differ from the presence
    // of --kind. A repeated --contains is refused, and so is a --kind name that
    // compareFieldFromName doesn't know.
    if (!p.ok || p.words.size() != 3 || manual == p.options.contains(QStringLiteral("--kind")) || p.flags.size() > 1
        || (!manual && !field))
        return usageError(err, kUsage);
    auto site = openSite(home, p.words[0]);
    if (!site)
        return fromError(err, site.error());
    MinimalPairs pairs(*site->check);
    QString a = p.words[1], b = p.words[2];
    // With --contains, field is empty, so this comparison is false and A and B stay as typed.
    if (field == CompareField::Pt || field == CompareField::Syllable) {
        a = elementKey(a);
        b = elementKey(b);
    }
    auto c = manual ? pairs.manual(a, b) : pairs.compare(*field, a, b);
    if (!c)
        return fromError(err, c.error());
    QJsonArray found, list1, list2;
    for (const SyllablePair& pair : c->pairs)
        found.append(QJsonArray{pair.first, pair.second});
    for (const EntryRow& r : c->list1)
        list1.append(comparedJson(r));
    for (const EntryRow& r : c->list2)
        list2.append(comparedJson(r));
    // The printed a and b are the values after elementKey. QJsonObject stores its keys in sorted
    // order, so this output doesn't follow the order written here.
    printJson(out, QJsonObject{{QStringLiteral("kind"), manual ? QStringLiteral("contains") : kindName},
                               {QStringLiteral("a"), a},
                               {QStringLiteral("b"), b},
                               {QStringLiteral("searched"), c->searched},
                               {QStringLiteral("pairs"), found},
                               {QStringLiteral("list1"), list1},
                               {QStringLiteral("list2"), list2},
                               {QStringLiteral("status"), c->status}});
    return kExitOk;
}

} // namespace

QString verificationCommandsHelp()
{
    return QStringLiteral(
        "  inventory SITE --kind ini|fn|inifn|pt|syllable\n"
        "                                      the elements of a kind with their row counts (JSON)\n"
        "  element SITE --kind K VALUE         the entries of one element, one JSON line each\n"
        "                                      (K also row: VALUE an entry ID, its first syllable)\n"
        "  mark SITE --kind K --id ID [--syid N] [--confirm 0|1] [--select 0|1] [--remark TEXT]\n"
        "  mark-all SITE --kind K VALUE --select 0|1\n"
        "  set-mc SITE --id ID --column MidIni|MidYun|MidDiao|MidShe|MidKaiHe|MidDeng VALUE\n"
        "  minimal-pairs SITE --kind ini|fn|inifn|pt|syllable|ph A B | --contains A B\n"
        "                                      minimal pairs of two elements, or the entries of each\n");
}

// A command this file doesn't know gives nullopt, and so does an empty argument list.
std::optional<int> dispatchVerificationCommand(const QString& home, const QStringList& args, QTextStream& out,
                                               QTextStream& err)
{
    if (args.isEmpty())
        return std::nullopt;
    const QString& command = args[0];
    if (command == QLatin1String("inventory"))
        return inventory(home, args, out, err);
    if (command == QLatin1String("element"))
        return element(home, args, out, err);
    if (command == QLatin1String("mark"))
        return mark(home, args, out, err);
    if (command == QLatin1String("mark-all"))
        return markAll(home, args, out, err);
    if (command == QLatin1String("set-mc"))
        return setMiddleChinese(home, args, out, err);
    if (command == QLatin1String("minimal-pairs"))
        return minimalPairs(home, args, out, err);
    return std::nullopt;
}

std::optional<int> dispatchVerificationCommand(const QString& home, const QStringList& args)
{
    // QTextStream flushes when it is destroyed, so anything still buffered is written when this
    // function returns.
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dispatchVerificationCommand(home, args, out, err);
}

} // namespace lirra::cli
