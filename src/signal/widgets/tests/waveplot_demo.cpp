// A small window with a waveform plot, its time-frequency and F0 plots and
// its zoom and scroll controls, for
// looking at them: waveplot_demo FILE.wav SHOT.png [--record]. It selects a
// part of the file, zooms in once, scrolls a little, waits for the plot to
// finish and saves a grab of the window. With --record the file is recorded
// through the fake device (its clock driven by a timer) instead, and the grab
// is taken half-way.
#include "signal/audio/FakeAudio.h"
#include "signal/audio/RecVCtl.h"
#include "signal/widgets/F0Plot.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/WavePlot.h"
#include "signal/widgets/WaveVCtl.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace lirra;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const bool record = args.contains(QStringLiteral("--record"));
    QWidget win;
    win.setWindowTitle(QStringLiteral("Wave plot"));
    auto* plot = new sig::TWavePlot(&win);
    auto* zoom = new sig::TWaveZoom(&win);
    auto* bar = new sig::TWaveScroll(&win);
    auto* v = new QVBoxLayout(&win);
    auto* tf = new sig::TTFPlot(&win);
    auto* f0 = new sig::TF0Plot(&win);
    v->addWidget(plot, 2);
    v->addWidget(tf, 2);
    v->addWidget(f0, 1);
    auto* h = new QHBoxLayout;
    h->addWidget(zoom);
    h->addWidget(bar, 1);
    v->addLayout(h);
    win.resize(820, 480);
    win.show();
    tf->Set_bw(300);
    tf->Set_dB_range(64);
    tf->Set_dB_floor(-88);
    tf->SetWavePlot(plot);
    f0->SetWavePlot(plot);
    zoom->SetWavePlot(plot);
    bar->SetWavePlot(plot);

    sig::ManualClock clock;
    sig::FakeAudioBackend fake(clock);
    sig::SteadyClock steady;
    std::unique_ptr<sig::TmmRecord> rec;
    if (record) {
        fake.setCaptureSource(sig::FakeAudioBackend::fromWavFile(args[1].toStdString()));
        rec = std::make_unique<sig::TmmRecord>(sig::RecServices{&fake, &clock, plot->Poster(), sig::SharedVBlank()});
        rec->SetSampleHz(22050);
        rec->SetBufSec(3);
        rec->SetDispSec(1.5);
        auto r = rec->RecordWave(&plot->Channels());
        if (!r || !*r)
            return 1;
        auto* tick = new QTimer(&win);
        QObject::connect(tick, &QTimer::timeout, [&clock] { clock.advanceMs(10); });
        tick->start(10);
        QTimer::singleShot(2200, [&] {
            win.grab().save(args[2]);
            rec->StopRecording();
        });
        rec->OnRecordDone = [&] { QTimer::singleShot(300, &app, &QApplication::quit); };
    } else {
        if (!plot->SetFileName(args[1])) {
            std::fprintf(stderr, "%s\n", plot->LastError().toUtf8().constData());
            return 1;
        }
        sig::IWaveObj* w = zoom->Wave();
        const int n = w->Get_primary_msamp();
        QTimer::singleShot(300, [=] {
            w->Set_icur(n / 4);
            w->Set_fcur(n / 2);
            zoom->ZoomIn();
            w->Set_icur(n / 4 + n / 20);
            w->Set_fcur(n / 4 + n / 20 + 220);   // 5 ms at 44.1 kHz... whatever the rate, inside the screen
            bar->Hold(+1);
        });
        QTimer::singleShot(700, [=] { bar->Hold(0); });
        QTimer::singleShot(1500, [&] {
            win.grab().save(args[2]);
            app.quit();
        });
    }
    return app.exec();
}
