#pragma once
// "录音前准备": the recorder settings and the microphone's input level.
// Opened modally from the launcher and from the recording window; the settings
// go through the recorder's setters (RecorderSetup.h) and are kept in the
// shared state for the rest of the run (they are not stored).

#include "base/ui/AppContext.h"
#include "recording/settings/RecorderSetup.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lirra::recording {

class TFormTestNoise : public QDialog {
    Q_OBJECT
public:
    // `recorder`: the recording window's recorder, when it has one; the
    // settings are applied to it as well as to the shared state.
    TFormTestNoise(app::AppContext& context, sig::IAudioBackend& backend, sig::TmmRecord* recorder = nullptr,
                   QWidget* parent = nullptr);
    ~TFormTestNoise() override;

    // Called after "确定设置" with the four recorder labels of the values in force.
    std::function<void(const QStringList& labels)> OnRecorderChanged;

    RecorderChoice choice() const;

    QSpinBox* spinWaveLen = nullptr;
    QSpinBox* SpinWinLen = nullptr;
    QGroupBox* RadGrpChannel = nullptr;
    QRadioButton* RadMono = nullptr;
    QRadioButton* RadStereo = nullptr;
    QComboBox* ComboBoxSampleHZ = nullptr;
    QPushButton* BtnOK = nullptr;
    QProgressBar* RzProgressStatus1 = nullptr;
    QPushButton* BtnTestNoise = nullptr;
    QPushButton* BtnStop = nullptr;
    QPushButton* BtnExit = nullptr;

    void BtnOKClick();
    void BtnTestNoiseClick();
    void BtnStopClick();

protected:
    void done(int result) override;

private:
    app::AppContext& ctx_;
    sig::TmmRecord* recorder_;
    LevelMeter meter_;
};

} // namespace lirra::recording
