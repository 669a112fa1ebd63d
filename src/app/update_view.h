#pragma once

#include "app/update_feed.h"
#include "app/update_installer.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The button that runs the installer for one download and shows where it stands: its
// label, the message under it and the way to download by hand.
class UpdateActionButton : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Update buttons belong to the update views")
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY changed)
    Q_PROPERTY(bool compact READ isCompact CONSTANT)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(bool manualVisible READ isManualVisible NOTIFY changed)
    Q_PROPERTY(QString manualLabel READ manualLabel NOTIFY changed)

public:
    UpdateActionButton(UpdateInstaller &installer, UpdateFeed feed, UpdatePlatform platform,
                       bool compact, QObject *parent = nullptr);

    // The installer's phase as far as this download goes: another download's is idle here.
    int phase() const;
    QString label() const;
    // Empty when none.
    QString message() const;
    bool isEnabled() const { return !installer_->isBusy(); }
    bool isCompact() const { return compact_; }
    bool showsProgress() const { return !compact_ && phase() == UpdateInstallPhase::Downloading; }
    double progressFraction() const;
    bool isManualVisible() const;
    QString manualLabel() const { return qtTrId("updateDownloadManually"); }

    // startUpdate: installs; when that ends in the manual phase, the update counts as chosen.
    Q_INVOKABLE void start();
    Q_INVOKABLE void openManualDownload();

signals:
    void changed();
    // The update was started and handed to the user (the optional prompt closes on it).
    void updateChosen();

private:
    QCoro::Task<void> startUpdate();
    UpdateDownload download() const;

    QPointer<UpdateInstaller> installer_;
    UpdateFeed feed_;
    UpdatePlatform platform_;
    bool compact_;
};

// What the update prompts show: the title, the version, the release notes, the update button
// and, for an optional update, "Later".
class UpdateView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Update views are shown by the update prompts")
    Q_PROPERTY(bool required READ isRequired CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
    Q_PROPERTY(QString notesHeading READ notesHeading NOTIFY textsChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY textsChanged)
    Q_PROPERTY(bool laterVisible READ isLaterVisible CONSTANT)
    Q_PROPERTY(bool laterEnabled READ isLaterEnabled NOTIFY laterEnabledChanged)
    Q_PROPERTY(QString laterLabel READ laterLabel NOTIFY textsChanged)
    Q_PROPERTY(zv::UpdateActionButton *button READ button CONSTANT)

public:
    enum Result { Later, Update };
    Q_ENUM(Result)

    UpdateView(UpdateInstaller &installer, UpdateFeed feed, UpdatePlatform platform, bool required,
               QObject *parent = nullptr);

    const UpdateFeed &feed() const { return feed_; }
    bool isRequired() const { return required_; }
    QString title() const;
    QString subtitle() const;
    // Empty when the notes of the language are blank.
    QString notesHeading() const;
    QString notes() const;
    bool isLaterVisible() const { return !required_; }
    bool isLaterEnabled() const;
    QString laterLabel() const { return qtTrId("updateLater"); }
    UpdateActionButton *button() const { return button_; }

    // "Later"; ignored while the installer is busy.
    Q_INVOKABLE void later();
    // The barrier or the back action closed the prompt.
    Q_INVOKABLE void dismiss();

signals:
    void textsChanged();
    void laterEnabledChanged();
    void closed(zv::UpdateView::Result result);

private:
    void close(Result result);

    QPointer<UpdateInstaller> installer_;
    UpdateFeed feed_;
    bool required_;
    UpdateActionButton *button_;
    bool closed_ = false;
};

} // namespace zv
