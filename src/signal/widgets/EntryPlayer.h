#pragma once
// Playback of one entry's recording in the panes of makeEntryPlots, shared by
// the list windows (segmentation, verification, search). The sound device is
// attached on the first showing only, so a window never shown opens none. A
// new recording or a new playback first stops the running one and waits for
// the device to let it go, so two recordings never overlap. Errors are values;
// the window shows them. GUI thread only; the plots are owned by their window.

#include "common/Result.h"
#include "signal/audio/PlayMCh.h"

#include <QString>

#include <functional>

namespace lirra::sig {

struct EntryPlots;
class TWavePlot;

class EntryPlayer {
public:
    EntryPlayer() = default;
    explicit EntryPlayer(const EntryPlots& plots, int stopWaitMs = 3000);

    // The first call with a source attaches its device; later calls keep it.
    void attach(const std::function<PlayServices()>& source);
    bool attached() const { return attached_; }

    // Stops a running playback and waits (at most stopWaitMs) until it ended.
    void stop();
    // Stops, empties the panes and opens `path`; "" leaves them empty.
    Result<void> load(const QString& path);
    // Stops and plays the loaded recording from its start, one channel.
    // Nothing loaded: nothing plays, no error.
    Result<void> play();

private:
    TWavePlot* wave_ = nullptr;
    int waitMs_ = 3000;
    bool attached_ = false;
};

} // namespace lirra::sig
