#pragma once
// The standard phonological description of a segmented site as a .docx
// document: the inventories of initials, finals and tones, each item with up
// to five example entries, then the homophone table (同音字汇) ordered by
// final, initial and tone.
//
// The inventories are those of the shared builder phonology::CheckSYD, taken
// from rows that were cut and have a final: rows left uncut (blank or Chinese
// transcriptions, NULL ini) and vowelless rows (empty fn) are in no list, and
// tones are the distinct tone sequences (keys without U+0020/U+3000) of
// entries with such rows. The zero initial is the stored "" and is shown "∅".
// Order: initials by the sort number of their basic initial (the last row of
// the initial table that has it), then the initial; finals and tones in
// code-point order; examples and homophone items by syid, then ID. Equal data
// give an equal document.
//
// Usage:
//   PhonologicalDescription d(db, site);
//   if (auto r = d.build(); !r) return r;        // SetUpIniList … SetUpTongYZB
//   auto saved = d.save(path, progress);          // the document, written whole
//
// writeDescription() does both for one site as the export page and the command
// line use it. The database is read (and CheckSYD's working tables rebuilt);
// nothing of the site changes.

#include "common/Result.h"
#include "docx/DocxWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::sites {

// Progress texts of the export page (shown with the percentage).
QString descriptionProgressText(const QString& site);   // "       正在生成 S的音系描写文章，请稍候... ..."
inline const QString kProgressInitials = QStringLiteral("                  正在生成 声母描写，请稍候... ...");
inline const QString kProgressFinals = QStringLiteral("                  正在生成 韵母描写，请稍候... ...");
inline const QString kProgressTones = QStringLiteral("                  正在生成 声调描写，请稍候... ...");
inline const QString kProgressHomophones = QStringLiteral("                  正在生成 同音字表，请稍候... ...");
inline const QString kProgressDescriptionDone = QStringLiteral("                  生成音系描写完毕，请稍候... ...");
// A site that has no syllable table: S + "还没切分声、韵、调，请先把它设为当前语言点并切分。"
QString notSegmentedMessage(const QString& site);
// The output file under the program folder: "data/" + S + "的音系描写.docx".
QString descriptionFileName(const QString& site);

// Percentage and text for the progress window.
using DocumentProgress = std::function<void(int percent, const QString& text)>;

class PhonologicalDescription {
public:
    PhonologicalDescription(store::TDataModuleAllUse& db, QString site);

    // The four sections in order; each starts afresh. build() runs them all.
    Result<void> build();
    Result<void> SetUpIniList();
    Result<void> SetUpFnList();
    Result<void> SetUpPtList();
    Result<void> SetUpTongYZB();

    // The lists as shown ("∅" for the zero initial).
    const QStringList& initials() const { return iniList_; }
    const QStringList& finals() const { return fnList_; }
    const QStringList& tones() const { return ptList_; }

    // The document of the built sections; progress gets 20, 40, 60, 80, 98.
    docx::DocxWriter document(const DocumentProgress& progress = {}) const;

private:
    struct Row {          // one cut syllable row with a final
        qint64 id = 0;
        int syid = 0;
        QString ini, fn, tone, phrase, ph;   // tone: the entry's sequence key
    };
    struct ToneGroup {
        QString tone;
        QStringList items;
    };
    struct HomophoneLine {
        QString initial;   // as stored
        QList<ToneGroup> groups;
    };
    struct HomophoneFinal {
        QString final;
        QList<HomophoneLine> lines;
    };

    Result<void> readRows();

    store::TDataModuleAllUse& db_;
    QString site_;
    bool rowsRead_ = false;
    QList<Row> rows_;                 // by syid, ID
    QStringList iniStored_;           // the initials as stored, in list order
    QStringList iniList_, fnList_, ptList_;
    QStringList ptKeys_;              // the tones as stored keys ("" for none)
    QList<docx::Runs> iniLines_, fnLines_, ptLines_;
    QList<HomophoneFinal> homophones_;
};

struct DescribedSite {
    QString site;
    QString file;   // as given
    QStringList initials, finals, tones;
};

// Resolves the site, builds its description and saves it to `file`. A site
// without syllable table is notSegmentedMessage(); a failed write is
// "无法保存文件“FILE”。" and leaves an earlier document as it was.
Result<DescribedSite> writeDescription(store::TDataModuleAllUse& db, const QString& site, const QString& file,
                                       const DocumentProgress& progress = {});

} // namespace lirra::sites
