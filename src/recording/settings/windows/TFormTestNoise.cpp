/*
 * Edits the recorder settings (buffer seconds, display seconds, channels and sample rate) and
 * shows the live input level while a test runs. The starting values come from the recorder when
 * one is given, and from the shared state otherwise. OK turns the widgets into a RecorderChoice
 * and applies it. With a recorder, the recorder's resulting settings are copied back into the
 * shared state; without one, the choice goes straight into the shared state. It then notifies
 * OnRecorderChanged and accepts. The LevelMeter, started by the test button, feeds percentages to
 * the progress bar, and done stops it when the dialog closes.
 */
#include "recording/settings/windows/TFormTestNoise.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace lirra::recording {

namespace {

// The scale under the level bar, in the bar's units.
class LevelRuler final : public QWidget {
public:
    explicit LevelRuler(QWidget* parent) : QWidget(parent) { setFixedHeight(22); }

protected:
    // Draws a tick every 5 units from 0 to 100, with longer labelled ticks at 0, 25, 50, 75 and
    // 100.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const int w = width() - 1;
        for (int v = 0; v <= 100; v += 5) {
            // Using width()-1 puts the 100 tick on the last pixel. For width 401, w is 400, and
            // v=25 gives x=100.
            const int x = v * w / 100;
            const bool major = v % 25 == 0;
            p.drawLine(x, 0, x, major ? 8 : 4);
            if (!major)
                continue;
            // The end labels stay inside the ruler.
            const QRect box = v == 0 ? QRect(0, 9, 40, 13) : v == 100 ? QRect(w - 40, 9, 40, 13) : QRect(x - 20, 9, 40, 13);
            const Qt::Alignment align = v == 0 ? Qt::AlignLeft : v == 100 ? Qt::AlignRight : Qt::AlignHCenter;
            p.drawText(box, align | Qt::AlignVCenter, QString::number(v));
        }
    }
};

QSpinBox* secondsSpin(QWidget* parent, int value)
{
    auto* s = new QSpinBox(parent);
    // Both time spins accept 0 to 100 seconds.
    s->setRange(0, 100);
    s->setValue(value);
    return s;
}

} // namespace

TFormTestNoise::TFormTestNoise(app::AppContext& context, sig::IAudioBackend& backend, sig::TmmRecord* recorder,
                               QWidget* parent)
    : QDialog(parent), ctx_(context), recorder_(recorder), meter_(backend)
{
    setWindowTitle(QStringLiteral("Lirra——Quennet     录音前准备"));
    resize(1275, 145);

    // The settings are copied by value, so editing the widgets changes nothing until OK.
    const app::RecorderSettings now = recorder_ ? recorderSettingsOf(*recorder_) : ctx_.core.state().recorder;

    auto* bar = new QToolBar(this);
    bar->addWidget(new QLabel(QStringLiteral("录音设置："), bar));
    bar->addWidget(new QLabel(QStringLiteral("最大录音长度"), bar));
    spinWaveLen = secondsSpin(bar, now.bufferSeconds);
    bar->addWidget(spinWaveLen);
    bar->addWidget(new QLabel(QStringLiteral("秒  "), bar));
    bar->addWidget(new QLabel(QStringLiteral("波形显示长度"), bar));
    SpinWinLen = secondsSpin(bar, now.displaySeconds);
    bar->addWidget(SpinWinLen);
    bar->addWidget(new QLabel(QStringLiteral("秒  "), bar));
    RadGrpChannel = new QGroupBox(QStringLiteral("声道"), bar);
    auto* chLayout = new QHBoxLayout(RadGrpChannel);
    chLayout->setContentsMargins(4, 0, 4, 0);
    RadMono = new QRadioButton(QStringLiteral("单声道"), RadGrpChannel);
    RadStereo = new QRadioButton(QStringLiteral("双声道"), RadGrpChannel);
    chLayout->addWidget(RadMono);
    chLayout->addWidget(RadStereo);
    (now.channels == 2 ? RadStereo : RadMono)->setChecked(true);
    bar->addWidget(RadGrpChannel);
    bar->addWidget(new QLabel(QStringLiteral("  采样频率："), bar));
    ComboBoxSampleHZ = new QComboBox(bar);
    ComboBoxSampleHZ->addItems(sampleRateItems());
    // A rate missing from the list gives index -1, which leaves no current item, and choice() then
    // reports sampleHz 0.
    ComboBoxSampleHZ->setCurrentIndex(sampleRateItems().indexOf(rateText(now.samplesPerSecond)));
    bar->addWidget(ComboBoxSampleHZ);
    bar->addWidget(new QLabel(QStringLiteral("Hz  "), bar));
    BtnOK = new QPushButton(QStringLiteral("确定设置"), bar);
    bar->addWidget(BtnOK);

    RzProgressStatus1 = new QProgressBar(this);
    RzProgressStatus1->setRange(0, 100);
    RzProgressStatus1->setValue(0);
    RzProgressStatus1->setFormat(QStringLiteral("%p%"));
    BtnTestNoise = new QPushButton(QStringLiteral("测试"), this);
    BtnStop = new QPushButton(QStringLiteral("停止"), this);
    BtnExit = new QPushButton(QStringLiteral("退出"), this);

    auto* meterColumn = new QVBoxLayout;
    meterColumn->setSpacing(0);
    meterColumn->addWidget(RzProgressStatus1);
    meterColumn->addWidget(new LevelRuler(this));
    auto* lower = new QHBoxLayout;
    lower->addLayout(meterColumn, 1);
    lower->addWidget(BtnTestNoise);
    lower->addWidget(BtnStop);
    lower->addWidget(BtnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addLayout(lower);

    connect(BtnOK, &QPushButton::clicked, this, &TFormTestNoise::BtnOKClick);
    connect(BtnTestNoise, &QPushButton::clicked, this, &TFormTestNoise::BtnTestNoiseClick);
    connect(BtnStop, &QPushButton::clicked, this, &TFormTestNoise::BtnStopClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The level's second value is unused. With the bar as context object, the connection is
    // dropped when the bar is destroyed.
    connect(&meter_, &LevelMeter::level, RzProgressStatus1, [this](int percent, int) {
        RzProgressStatus1->setValue(percent);
    });
}

TFormTestNoise::~TFormTestNoise() = default;

RecorderChoice TFormTestNoise::choice() const
{
    RecorderChoice c;
    c.bufferSeconds = spinWaveLen->value();
    c.displaySeconds = SpinWinLen->value();
    // The channel index is 0 for mono and 1 for stereo.
    c.channelIndex = RadStereo->isChecked() ? 1 : 0;
    // The rate comes from the item's text, so "44100" becomes 44100. No selection, or text that is
    // not a number, gives 0.
    c.sampleHz = ComboBoxSampleHZ->currentIndex() >= 0 ? ComboBoxSampleHZ->currentText().toInt() : 0;
    return c;
}

void TFormTestNoise::BtnOKClick()
{
    app::RecorderSettings& shared = ctx_.core.state().recorder;
    if (recorder_) {
        applyRecorderChoice(*recorder_, choice());
        // The shared state is read back from the recorder, so it holds what the recorder accepted
        // rather than the raw choice.
        shared = recorderSettingsOf(*recorder_);
    } else {
        applyRecorderChoice(shared, choice());
    }
    if (OnRecorderChanged)
        OnRecorderChanged(recorderLabels(shared));
    accept();
}

void TFormTestNoise::BtnTestNoiseClick()
{
    // On a start failure only a warning is shown, and the bar keeps its last value.
    if (auto r = meter_.start(); !r)
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
}

void TFormTestNoise::BtnStopClick()
{
    meter_.stop();
}

void TFormTestNoise::done(int result)
{
    // accept, reject and the Exit button all pass through done, so the meter stops on each of
    // these ways of closing.
    meter_.stop();
    QDialog::done(result);
}

} // namespace lirra::recording
