#include "signal/widgets/TFPlot.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lirra::sig {

TTFPlot::TTFPlot(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 100);
    view.invalidate = [this](int x0, int x1) {
        const QRect cr = contentsRect();
        update(QRect(cr.left() + x0, cr.top(), x1 - x0, cr.height()));
    };
    view.scroll = [this](int sx) {
        const QRect cr = contentsRect();
        scroll(sx, 0, QRect(cr.topLeft(), QSize(std::min(cr.width(), view.Engine().Get_mx()), cr.height())));
    };
}

TTFPlot::~TTFPlot()
{
    view.invalidate = nullptr;
    view.scroll = nullptr;
    view.Set_viewed_wave(nullptr);
}

void TTFPlot::SetWavePlot(TWavePlot* plot)
{
    if (wave_plot == plot)
        return;
    if (wave_plot)
        disconnect(wave_plot, nullptr, this, nullptr);
    wave_plot = plot;
    if (!plot) {
        view.Set_viewed_wave(nullptr);
        return;
    }
    connect(plot, &QObject::destroyed, this, [this] { view.Set_viewed_wave(nullptr); });
    connect(plot, &TWavePlot::opened, this, [this] { ViewChannel(0); });
    ViewChannel(0);
}

void TTFPlot::ViewChannel(int ch)
{
    IMultiWaveObj* mw = wave_plot ? wave_plot->Get_multi_wave() : nullptr;
    Ref<IWaveObj> w = mw ? mw->GetWaveObj(ch) : nullptr;
    view.Set_viewed_wave(w.get());
}

int TTFPlot::ViewedChannel() const
{
    IMultiWaveObj* mw = wave_plot ? wave_plot->Get_multi_wave() : nullptr;
    return mw && view.Get_viewed_wave() ? mw->ChfromWaveObj(view.Get_viewed_wave()) : 0;
}

void TTFPlot::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect cr = contentsRect();
    p.setClipRect(cr.intersected(e->rect()));
    p.translate(cr.topLeft());
    view.Compose(p, e->rect().translated(-cr.topLeft()).intersected(QRect(QPoint(0, 0), cr.size())));
}

void TTFPlot::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    view.SetClientSize(contentsRect().width(), contentsRect().height());
    update();
}

int TTFPlot::ClientX(const QMouseEvent* e) const
{
    return static_cast<int>(e->position().x()) - contentsRect().left();
}

void TTFPlot::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        l_button_down = true;
        if (view.IsViewing())
            view.WavePix().PlaceCursor(ClientX(e));
    } else if (e->button() == Qt::RightButton) {
        QMenu menu(this);
        QAction* dlg = menu.addAction(QStringLiteral("TimeFreq"));
        menu.addSeparator();
        QAction* up = menu.addAction(QStringLiteral("Scale up"));
        QAction* down = menu.addAction(QStringLiteral("Scale down"));
        QAction* got = menu.exec(e->globalPosition().toPoint());
        if (got == dlg)
            ShowDlg();
        else if (got == up)
            view.ScaleUp();
        else if (got == down)
            view.ScaleDown();
    }
}

void TTFPlot::mouseMoveEvent(QMouseEvent* e)
{
    if (l_button_down && (e->buttons() & Qt::LeftButton) && view.IsViewing())
        view.WavePix().DragCursor(ClientX(e));
}

void TTFPlot::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        l_button_down = false;
}

void TTFPlot::ShowDlg()
{
    TTFDlg dlg(this, QStringLiteral("Time-frequency settings"));
    dlg.exec();
    if (IsViewing())
        show();
}

// ---- settings dialog ----

TTFDlg::TTFDlg(TTFPlot* p, const QString& caption) : QDialog(p), plot(p)
{
    setWindowTitle(caption);
    setModal(true);
    FFTExp = plot->Get_FFTexp();
    dBFloor = plot->Get_dB_floor();
    dBRange = plot->Get_dB_range();
    bw = plot->Get_bw();
    preem = plot->Get_Preem();
    chan = plot->ViewedChannel();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("BW (Hz)"), this), 0, 0);
    eBW = new QLineEdit(QString::number(double(bw), 'g', 6), this);
    grid->addWidget(eBW, 0, 1);
    PreemSelect = new QCheckBox(QStringLiteral(" Preemphasis"), this);
    PreemSelect->setChecked(preem);
    grid->addWidget(PreemSelect, 0, 2);

    grid->addWidget(new QLabel(QStringLiteral("Frequency range (kHz)"), this), 1, 0);
    ekHzRange = new QLabel(this);
    ekHzRange->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(ekHzRange, 1, 1);
    udFFTExp = new QSpinBox(this);
    udFFTExp->setRange(8, 12);
    udFFTExp->setValue(FFTExp);
    grid->addWidget(udFFTExp, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Floor (dB)"), this), 2, 0);
    uddBFloor = new QSpinBox(this);
    uddBFloor->setRange(-100, -48);
    uddBFloor->setValue(std::clamp(dBFloor, -100, -48));
    grid->addWidget(uddBFloor, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Dynamic range (dB)"), this), 3, 0);
    uddBRange = new QSpinBox(this);
    uddBRange->setRange(2, 4);   // 32, 48, 64 dB
    uddBRange->setValue(dBRange / 16);
    auto* rangeText = new QLabel(QString::number(dBRange), this);
    grid->addWidget(uddBRange, 3, 1);
    grid->addWidget(rangeText, 3, 2);

    const int nchan = plot->WavePlot() ? plot->WavePlot()->NChan() : 1;
    auto* lChannel = new QLabel(QStringLiteral("Ch"), this);
    eChannel = new QSpinBox(this);
    eChannel->setRange(1, std::max(nchan, 1));
    eChannel->setValue(std::max(chan, 1));
    lChannel->setVisible(nchan > 1);
    eChannel->setVisible(nchan > 1);
    grid->addWidget(lChannel, 4, 0);
    grid->addWidget(eChannel, 4, 1);

    auto* buttons = new QHBoxLayout;
    cbClose = new QCheckBox(QStringLiteral("Close TF"), this);
    auto* bOK = new QPushButton(QStringLiteral("OK"), this);
    auto* bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* bApply = new QPushButton(QStringLiteral("Apply"), this);
    bOK->setDefault(true);
    buttons->addWidget(cbClose);
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    buttons->addWidget(bApply);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    ShowRange();

    connect(PreemSelect, &QCheckBox::toggled, this, [this](bool on) { plot->Set_Preem(on); });
    connect(udFFTExp, &QSpinBox::valueChanged, this, [this](int m) { plot->Set_FFTexp(m); ShowRange(); });
    connect(uddBFloor, &QSpinBox::valueChanged, this, [this](int dB) { plot->Set_dB_floor(dB); });
    connect(uddBRange, &QSpinBox::valueChanged, this, [this, rangeText](int k) {
        plot->Set_dB_range(16 * k);
        rangeText->setText(QString::number(plot->Get_dB_range()));
        // The range moves the floor (the top stays): show where it went.
        QSignalBlocker b(uddBFloor);
        uddBFloor->setValue(std::clamp(plot->Get_dB_floor(), -100, -48));
    });
    connect(eChannel, &QSpinBox::valueChanged, this, [this](int c) { plot->ViewChannel(c); ShowRange(); });
    connect(bApply, &QPushButton::clicked, this, &TTFDlg::ApplyBW);
    connect(bOK, &QPushButton::clicked, this, [this] {
        ApplyBW();
        if (cbClose->isChecked()) {
            plot->View().Set_viewed_wave(nullptr);
            emit plot->OnClose();
        }
        accept();
    });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &TTFDlg::Restore);
}

void TTFDlg::ApplyBW()
{
    bool ok = false;
    const double v = eBW->text().toDouble(&ok);
    if (ok && v > 0 && v != double(plot->Get_bw()))   // values <= 0 are ignored
        plot->Set_bw(static_cast<float>(v));
}

void TTFDlg::ShowRange()
{
    ekHzRange->setText(QString::number(plot->View().Get_kHz_range(), 'f', 3));
}

void TTFDlg::Restore()
{
    plot->Set_FFTexp(FFTExp);
    plot->Set_bw(bw);
    plot->Set_dB_range(dBRange);
    plot->Set_dB_floor(dBFloor);
    plot->Set_Preem(preem);
    if (chan > 0 && plot->ViewedChannel() != chan)
        plot->ViewChannel(chan);
}

} // namespace lirra::sig
