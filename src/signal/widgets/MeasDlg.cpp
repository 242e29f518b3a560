/*
 * Implements a dialog that edits the ytic, ycur (labelled target), ycur switch and readout of each
 * channel window of a TWavePlot. The constructor notes every channel's settings and builds
 * controls only when every channel has a wave with an image; otherwise the dialog stays an empty
 * OK/Cancel window. Load fills the controls from the current channel, and Apply parses the edited
 * numbers into it. The readout, the ycur switch and visibility change the plot at once, and a
 * rejected close restores every noted setting.
 */
#include "signal/widgets/MeasDlg.h"

#include "signal/core/WaveImg.h"
#include "signal/core/WaveReadout.h"
#include "signal/widgets/WavePlot.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lirra::sig {

namespace {

QString three(float v) { return QString::number(double(v), 'f', 3); }

} // namespace

TMeasDlg::TMeasDlg(TWavePlot* p, int ch)
    : TGenDlg(p, p->WindowCount() >= 2 ? QStringLiteral("Wave plots") : QStringLiteral("Wave plot")), plot(p)
{
    const int nchan = plot->WindowCount();
    // Channels are numbered from 1, and noted[c - 1] holds channel c.
    for (int c = 1; c <= nchan; ++c) {
        Noted n;
        TWaveChan* w = plot->ChannelWindow(c);
        n.wave = w ? w->Get_wave() : nullptr;
        Ref<IWaveImgR> img;
        // The first channel without a wave or image stops the loop and marks the dialog unusable.
        if (!n.wave || !n.wave->GetWaveImgI(img) || !img) {
            channels_allocated = false;
            break;
        }
        n.readout = n.wave->Get_readout();
        n.ytic = n.wave->Get_ytic();
        n.ycur = n.wave->Get_ycur();
        n.ycur_enabled = n.wave->YCurEnabled();
        noted.append(n);
    }
    waves_visible = channels_allocated && plot->isVisible();
    // ch is clamped into 1..nchan: 0 becomes 1, and 5 with two channels becomes 2.
    ichan = std::clamp(ch, 1, std::max(1, nchan));
    // Zero channels also count as unusable, so Apply and done skip all work.
    if (!channels_allocated || nchan == 0) {
        channels_allocated = false;
        return;
    }

    cbShowWave = new QCheckBox(nchan >= 2 ? QStringLiteral("Show waveform plots") : QStringLiteral("Show waveform plot"), this);
    cbShowWave->setChecked(waves_visible);
    Body()->addWidget(cbShowWave);
    auto* grid = new QGridLayout;
    int row = 0;
    // The selector exists only for two or more channels; udChSelect otherwise stays null, and it
    // is checked before each use.
    if (nchan >= 2) {
        grid->addWidget(new QLabel(QStringLiteral("Ch"), this), row, 0);
        udChSelect = new QSpinBox(this);
        udChSelect->setRange(1, nchan);
        udChSelect->setValue(ichan);
        grid->addWidget(udChSelect, row++, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("ytic"), this), row, 0);
    eYTic = new QLineEdit(this);
    grid->addWidget(eYTic, row, 1);
    lUnits = new QLabel(this);
    grid->addWidget(lUnits, row++, 2);
    cbYCur = new QCheckBox(QStringLiteral("target"), this);
    grid->addWidget(cbYCur, row, 0);
    eYCur = new QLineEdit(this);
    grid->addWidget(eYCur, row++, 1);
    Body()->addLayout(grid);
    Body()->addWidget(new QLabel(QStringLiteral("Measure"), this));
    auto* boxes = new QHBoxLayout;
    rbEndpoints = new QCheckBox(QStringLiteral("endpoints"), this);
    rbStats = new QCheckBox(QStringLiteral("stats"), this);
    rbRMSdB = new QCheckBox(QStringLiteral("RMS dB"), this);
    for (QCheckBox* b : {rbEndpoints, rbStats, rbRMSdB})
        boxes->addWidget(b);
    Body()->addLayout(boxes);
    bApply = new QPushButton(QStringLiteral("Apply"), this);
    Body()->addWidget(bApply, 0, Qt::AlignRight);

    connect(cbShowWave, &QCheckBox::clicked, this, [this](bool on) { plot->setVisible(on); });
    if (udChSelect)
        connect(udChSelect, &QSpinBox::valueChanged, this, [this](int c) { SelectChannel(c); });
    connect(cbYCur, &QCheckBox::clicked, this, [this](bool on) {
        // The switch goes to the wave at once, not through Apply, which handles only the two
        // number fields.
        noted[ichan - 1].wave->EnableYCur(on);
        eYCur->setEnabled(on);
        if (on)
            eYCur->setFocus();
    });
    // Only user edits set the flags, because setText in Load does not emit textEdited; loading
    // therefore leaves Apply disabled.
    connect(eYTic, &QLineEdit::textEdited, this, [this] {
        eYTic_change = true;
        bApply->setEnabled(true);
    });
    connect(eYCur, &QLineEdit::textEdited, this, [this] {
        eYCur_change = true;
        bApply->setEnabled(true);
    });
    connect(rbEndpoints, &QCheckBox::clicked, this, [this] { ReadoutClicked(rbEndpoints, QStringLiteral("endpoints")); });
    connect(rbStats, &QCheckBox::clicked, this, [this] { ReadoutClicked(rbStats, QStringLiteral("stats")); });
    connect(rbRMSdB, &QCheckBox::clicked, this, [this] { ReadoutClicked(rbRMSdB, QStringLiteral("RMS_dB")); });
    connect(bApply, &QPushButton::clicked, this, [this] { Apply(); });
    // Load needs every control built, so it runs last.
    Load();
}

void TMeasDlg::Load()
{
    loading = true;
    IWaveObj* w = noted[ichan - 1].wave;
    eYTic->setText(three(w->Get_ytic()));
    eYCur->setText(three(w->Get_ycur()));
    cbYCur->setChecked(w->YCurEnabled());
    eYCur->setEnabled(w->YCurEnabled());
    // The readout is compared by its name, so at most one box ends up checked.
    const std::string kind = WaveReadoutName(w->Get_readout());
    rbEndpoints->setChecked(kind == "endpoints");
    rbStats->setChecked(kind == "stats");
    rbRMSdB->setChecked(kind == "RMS_dB");
    Ref<IWaveImgR> img;
    lUnits->setText(w->GetWaveImgI(img) && img ? QString::fromStdString(img->Get_uname()) : QString());
    eYTic_change = eYCur_change = false;
    bApply->setEnabled(false);
    loading = false;
}

void TMeasDlg::SelectChannel(int ch)
{
    // Out-of-range and unchanged channels return at once. The setValue calls below re-enter here
    // with ch equal to ichan and stop at this point.
    if (!channels_allocated || ch == ichan || ch < 1 || ch > noted.size())
        return;
    // Pending edits must parse first. If they do not, the selector goes back and the fields keep
    // the bad text for correcting.
    if (!Apply()) {
        if (udChSelect)
            udChSelect->setValue(ichan);
        return;
    }
    ichan = ch;
    if (udChSelect && udChSelect->value() != ch)
        udChSelect->setValue(ch);
    Load();
}

void TMeasDlg::ReadoutClicked(QCheckBox* box, const QString& name)
{
    TWaveChan* w = plot->ChannelWindow(ichan);
    if (!w)
        return;
    // A second click on the attached kind removes the readout.
    const bool remove = w->Get_readout() == name;
    w->Set_readout(remove ? QString() : name);
    // Only the clicked box stays checked, and none stays checked after a removal.
    for (QCheckBox* b : {rbEndpoints, rbStats, rbRMSdB})
        b->setChecked(b == box && !remove);
}

bool TMeasDlg::Apply()
{
    // An unusable dialog has nothing to apply and never blocks closing.
    if (!channels_allocated)
        return true;
    IWaveObj* w = noted[ichan - 1].wave;
    if (eYTic_change) {
        bool ok = false;
        const double v = eYTic->text().trimmed().toDouble(&ok);
        // For example, -1 gets the non-negative message and abc gets the numeric one.
        if (!ok || v < 0) {
            Complain(ok ? QStringLiteral("YTic must be non-negative") : QStringLiteral("ytic must be a numeric value"));
            eYTic->setFocus();
            eYTic->selectAll();
            return false;
        }
        // Each flag clears only once its value is stored, so a failure in ycur leaves an already
        // stored ytic in place.
        w->Set_ytic(static_cast<float>(v));
        eYTic_change = false;
    }
    if (eYCur_change) {
        bool ok = false;
        const double v = eYCur->text().trimmed().toDouble(&ok);
        if (!ok) {
            Complain(QStringLiteral("target must be a numeric value"));
            eYCur->setFocus();
            eYCur->selectAll();
            return false;
        }
        w->Set_ycur(static_cast<float>(v));
        eYCur_change = false;
    }
    bApply->setEnabled(false);
    return true;
}

void TMeasDlg::Complain(const QString& text)
{
    QMessageBox::warning(this, QStringLiteral("Wave plot"), text, QMessageBox::Ok);
}

void TMeasDlg::Restore()
{
    for (int c = 1; c <= noted.size(); ++c) {
        const Noted& n = noted[c - 1];
        // Each setting is written back only where it differs from the noted value.
        if (n.wave->Get_readout() != n.readout.get()) {
            // Through the channel window, so that its readout name follows.
            if (TWaveChan* w = plot->ChannelWindow(c))
                w->Set_readout(QString::fromStdString(WaveReadoutName(n.readout.get())));
            else
                n.wave->Set_readout(n.readout.get());
        }
        if (n.wave->Get_ytic() != n.ytic)
            n.wave->Set_ytic(n.ytic);
        if (n.wave->Get_ycur() != n.ycur)
            n.wave->Set_ycur(n.ycur);
        if (n.wave->YCurEnabled() != n.ycur_enabled)
            n.wave->EnableYCur(n.ycur_enabled);
    }
    plot->setVisible(waves_visible);
}

void TMeasDlg::done(int r)
{
    // OK runs Apply, so a typed but unapplied number either takes effect or keeps the dialog open.
    if (r == QDialog::Accepted && !Apply())
        return;   // stays open on a refused number
    // Any other result, such as Cancel or closing the window, undoes every change since opening,
    // including applied ones.
    if (r != QDialog::Accepted && channels_allocated)
        Restore();
    TGenDlg::done(r);
}

} // namespace lirra::sig
