#pragma once
// The state every window shares: the current survey site and a few flags.
// Owned by AppCore; windows read it and change it only through AppCore.

#include <QString>

namespace lirra::app {

// Recorder settings chosen at start-up and by the recording settings window.
struct RecorderSettings {
    int samplesPerSecond = 44100;
    int channels = 1;
    int bufferSeconds = 5;
    int displaySeconds = 5;
};

struct SharedState {
    QString ProgramFolder;        // ends with "/"
    QString CurrentSiteName;      // also the name of the site's word table
    QString SyllableTableName;    // "sy" + CurrentSiteName
    int LastEntryId = 1;          // ID of the entry last worked on
    int LastSitePosition = 1;     // 1-based position of the current site in the registry
    bool InventoriesStale = true;
    bool VerifyWindowReused = false;
    bool RecordingWindowReady = false;
    bool SiteExists = false;      // a site is registered; false also when start-up could not open one
    bool BoolNewWordList = false; // a word list was imported since start-up
    bool OnlyRepresentative = false; // "只切分、校验音系字"
    int PendingResegmentEntry = 0;   // entry whose syllables must be redone; 0 = none
    RecorderSettings recorder;
};

} // namespace lirra::app
