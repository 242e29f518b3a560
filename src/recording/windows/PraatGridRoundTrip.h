#pragma once
// The recording window's TextGrid round trip with Praat: when a recording is
// handed to Praat, its entry's TextGrid (beside the recording, same name) goes
// with it — the one already there, or one written now from the stored
// syllable boundaries when the user agrees — and when the user comes back
// having saved that TextGrid in Praat, its syllable tier is offered to be read
// back as boundaries set by hand. Nothing is written or read unasked.
//
// GUI thread only; owned by the window. Times are the syllable table's (ms).

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace lirra::app {
struct AppContext;
}

namespace lirra::recording {

class PraatGridRoundTrip {
public:
    PraatGridRoundTrip(app::AppContext& ctx, std::function<QString()> programFolder, std::function<QString()> site);

    // The TextGrid to open with `wav` (entry `id`), or empty for the sound
    // alone. Asks before using or writing one; a failed write is shown.
    QString offer(QWidget* parent, const QString& wav, std::optional<qint64> id);

    // The window is active again: a TextGrid handed out and saved since is
    // offered to be read back. Answers whether boundaries were stored.
    bool takeBack(QWidget* parent);

    // Where an entry's TextGrid lies for the recording `wav`.
    static QString gridBeside(const QString& wav);

private:
    struct Handed {
        QString file;
        qint64 id = 0;
        QDateTime modified;
        qint64 size = -1;
    };
    void remember(const QString& file, qint64 id);

    app::AppContext& ctx_;
    std::function<QString()> folder_, site_;
    std::optional<Handed> handed_;
};

} // namespace lirra::recording
