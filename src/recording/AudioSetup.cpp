/*
 * Builds the sound device from the UserData group of user.ini. "fake", in any letter case, gives a
 * fake backend on a manual clock that a ClockRunner advances; it hears the configured WAV file if
 * that is a file, else a sine. Anything else gives PortAudio on a steady clock. The object owns
 * the clocks, the runner and the backend; clock_ points at whichever clock the backend runs on.
 */
#include "recording/AudioSetup.h"

#include "signal/audio/PortAudioBackend.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace lirra::recording {

AudioSetup::~AudioSetup()
{
    runner_.reset();   // the runner moves the clock: stop it before the clock goes
}

std::unique_ptr<AudioSetup> AudioSetup::fromUserIni(const QString& programFolder)
{
    // programFolder is joined to the file name as it stands, so it must end with a separator.
    QSettings ini(programFolder + QStringLiteral("user.ini"), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("UserData"));
    const QString device = ini.value(QStringLiteral("AudioDevice")).toString();
    const QString microphone = ini.value(QStringLiteral("FakeMicrophone")).toString();
    std::unique_ptr<AudioSetup> s(new AudioSetup);
    if (device.compare(QStringLiteral("fake"), Qt::CaseInsensitive) == 0) {
        s->fake_ = true;
        s->manual_ = std::make_unique<sig::ManualClock>();
        auto fake = std::make_unique<sig::FakeAudioBackend>(*s->manual_);
        // An empty path, or one that is not a file, falls back to the sine source.
        if (!microphone.isEmpty() && QFileInfo(microphone).isFile())
            fake->setCaptureSource(sig::FakeAudioBackend::fromWavFile(QFile::encodeName(microphone).toStdString()));
        else
            fake->setCaptureSource(sig::FakeAudioBackend::sine(220.0, 6000.0));
        s->backend_ = std::move(fake);
        // clock_ is a plain pointer to a clock this object owns. It stays valid as long as the
        // setup lives.
        s->clock_ = s->manual_.get();
        s->runner_ = std::make_unique<sig::ClockRunner>(*s->manual_);
    } else {
        s->steady_ = std::make_unique<sig::SteadyClock>();
        s->backend_ = std::make_unique<sig::PortAudioBackend>();
        s->clock_ = s->steady_.get();
    }
    return s;
}

} // namespace lirra::recording
