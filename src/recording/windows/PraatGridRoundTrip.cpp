/*
 * Picks the TextGrid that goes to Praat with a recording and reads it back once saved. offer()
 * reuses the grid beside the recording or writes one from the entry's timed syllables, and
 * remember() notes that file's time and size. takeBack() imports boundaries only after that file
 * has changed, so it does nothing until offer() has handed one out.
 */
#include "recording/windows/PraatGridRoundTrip.h"

#include "base/ui/AppContext.h"
#include "phonology/SyllableTextGrid.h"
#include "phonology/SyllableTimes.h"

#include <QDir>
#include <QFileInfo>

namespace lirra::recording {

PraatGridRoundTrip::PraatGridRoundTrip(app::AppContext& ctx, std::function<QString()> programFolder,
                                       std::function<QString()> site)
    : ctx_(ctx), folder_(std::move(programFolder)), site_(std::move(site))
{
}

QString PraatGridRoundTrip::gridBeside(const QString& wav)
{
    const QFileInfo fi(wav);
    // completeBaseName keeps all but the last suffix, so a/b.x.wav gives a/b.x.TextGrid in the
    // same folder.
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".TextGrid"));
}

void PraatGridRoundTrip::remember(const QString& file, qint64 id)
{
    const QFileInfo fi(file);
    // Only the last file handed out is watched; its time and size now are the baseline takeBack()
    // compares against.
    handed_ = Handed{file, id, fi.lastModified(), fi.size()};
}

QString PraatGridRoundTrip::offer(QWidget* parent, const QString& wav, std::optional<qint64> id)
{
    if (wav.isEmpty() || !QFileInfo::exists(wav))
        return {};
    const QString grid = gridBeside(wav);
    if (QFileInfo::exists(grid)) {
        if (!ctx_.dialogs.question(parent, QStringLiteral("录音旁有该词条的 TextGrid，一并用 Praat 打开吗？")))
            return {};
        // Without an id the existing grid still opens with the sound, but takeBack() will never
        // offer to read it.
        if (id)
            remember(grid, *id);
        return grid;
    }
    // None yet: one can be written only for an entry whose syllables have times.
    const QString site = site_();
    if (!id || site.isEmpty() || !ctx_.core.data().tablePresent(QStringLiteral("sy") + site))
        return {};
    phonology::SyllableTimes times(ctx_.core.data(), folder_(), site);
    auto entry = times.entry(*id);
    if (!entry || !entry->timed())
        return {};
    if (!ctx_.dialogs.question(parent, QStringLiteral("录音旁还没有该词条的 TextGrid。按现有的音节边界写一个（与录音同名），"
                                                      "一并用 Praat 打开吗？在 Praat 里改好并保存后，回到本窗口时可以读回。")))
        return {};
    if (auto r = phonology::writeEntryTextGrid(times, *id, grid); !r) {
        ctx_.dialogs.warning(parent, QString::fromStdString(r.error()));
        return {};
    }
    remember(grid, *id);
    return grid;
}

bool PraatGridRoundTrip::takeBack(QWidget* parent)
{
    if (!handed_)
        return false;
    const QFileInfo fi(handed_->file);
    // The same time and size mean no save since it was handed out; a deleted file is passed over
    // too.
    if (!fi.exists() || (fi.lastModified() == handed_->modified && fi.size() == handed_->size))
        return false;
    // Asked once per save: the answer (either way) is for this version of the file.
    const Handed handed = *handed_;
    // The new time and size become the baseline before asking, so whatever the answer the next
    // takeBack() stays silent until another save.
    remember(handed.file, handed.id);
    if (!ctx_.dialogs.question(parent, QStringLiteral("Praat 里保存了词条 %1 的 TextGrid：把其中的音节边界读回吗？").arg(handed.id)))
        return false;
    const QString site = site_();
    if (site.isEmpty())
        return false;
    phonology::SyllableTimes times(ctx_.core.data(), folder_(), site);
    if (auto r = phonology::importTextGrid(times, handed.file, handed.id); !r) {
        ctx_.dialogs.warning(parent, QString::fromStdString(r.error()));
        return false;
    }
    return true;
}

} // namespace lirra::recording
