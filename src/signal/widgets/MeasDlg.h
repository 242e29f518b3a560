#pragma once
// The channel settings dialog of the waveform plot ("Wave plot", "Wave plots"
// with two or more channels): whether the plot is shown, and per channel the
// grid step (ytic), the target line and the readout of the selection
// ("endpoints", "stats", "RMS dB"). Check boxes act at once; the two number
// edits take effect with "Apply" or OK after a check; Cancel puts every
// channel and the plot back as they were at opening.
//
// Runs modally on the plot's channel windows; owns nothing it does not restore.

#include "signal/core/WaveObj.h"
#include "signal/widgets/GenDlg.h"

#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace lirra::sig {

class TWavePlot;

class TMeasDlg : public TGenDlg {
    Q_OBJECT
public:
    // ch: the channel shown first (1-based).
    TMeasDlg(TWavePlot* plot, int ch);

    QCheckBox* cbShowWave = nullptr;
    QSpinBox* udChSelect = nullptr;   // only with two or more channels
    QLineEdit* eYTic = nullptr;
    QLabel* lUnits = nullptr;
    QCheckBox* cbYCur = nullptr;
    QLineEdit* eYCur = nullptr;
    QCheckBox* rbEndpoints = nullptr;
    QCheckBox* rbStats = nullptr;
    QCheckBox* rbRMSdB = nullptr;
    QPushButton* bApply = nullptr;

    int ShownChannel() const { return ichan; }
    void SelectChannel(int ch);
    // Sets what the edits hold; false (after saying why) when one is not a valid number.
    bool Apply();

protected:
    // Says why an edit was refused (a message box; tests listen instead).
    virtual void Complain(const QString& text);
    void done(int r) override;

private:
    struct Noted {
        IWaveObj* wave = nullptr;
        Ref<IWaveReadout> readout;
        float ytic = 0, ycur = 0;
        bool ycur_enabled = false;
    };
    void Load();
    void ReadoutClicked(QCheckBox* box, const QString& name);
    void Restore();

    TWavePlot* plot;
    QList<Noted> noted;   // per channel, at opening
    int ichan = 1;
    bool channels_allocated = true;
    bool waves_visible = false;
    bool eYTic_change = false, eYCur_change = false;
    bool loading = false;
};

} // namespace lirra::sig
