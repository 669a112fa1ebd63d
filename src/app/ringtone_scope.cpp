#include "app/ringtone_scope.h"

#include "client/client.h"
#include "company/company_roles.h"
#include "services/app_setting.h"

namespace zv {

RingtoneScope::RingtoneScope(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {}

RingtoneScope::~RingtoneScope() {
    shown_ = false;
    player_.reset();
}

RingtoneScope::Environment RingtoneScope::environmentFor(QPointer<Client> client,
                                                         const SettingsStore *store,
                                                         AlertSoundPlayer::Environment sound) {
    Environment environment;
    environment.ringsAlways = [client] { return client && isCompanyDeveloper(*client); };
    environment.ringtoneOn = [store] {
        return store && getSetting<bool>(AppSetting::callRingtone, store);
    };
    environment.sound = std::move(sound);
    return environment;
}

bool RingtoneScope::rings() const {
    return (environment_.ringsAlways && environment_.ringsAlways()) ||
           (environment_.ringtoneOn && environment_.ringtoneOn());
}

void RingtoneScope::setShown(bool shown) {
    if (shown_ == shown) {
        return;
    }
    shown_ = shown;
    emit shownChanged();
    if (!shown) {
        // The dialog has gone: its player goes with it.
        player_.reset();
        setPlaying(false);
        return;
    }
    if (!rings()) {
        return;
    }
    player_ = std::make_unique<AlertSoundPlayer>(environment_.sound);
    player_->play(ringSound, true);
    setPlaying(true);
}

void RingtoneScope::setPlaying(bool playing) {
    if (playing_ != playing) {
        playing_ = playing;
        emit playingChanged();
    }
}

} // namespace zv
