#pragma once

#include "app/app_colors.h"
#include "app/app_transition.h"

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace zv {

class AppSettingsBuilder;

// The look every view reads: the colours of the current brightness and layout, the type
// scale, spacing, radii, durations and easing curves, and the icon font. It follows the app's
// theme settings once the root view hands them over; until then it is the light, wide theme.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The app's colour set (AppColors) of the current brightness and layout.
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor inputFill READ inputFill NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentStrong READ accentStrong NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor backgroundAlt READ backgroundAlt NOTIFY changed)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor positive READ positive NOTIFY changed)
    Q_PROPERTY(QColor ownBubble READ ownBubble NOTIFY changed)
    Q_PROPERTY(QColor ownBubbleMeta READ ownBubbleMeta NOTIFY changed)
    Q_PROPERTY(QColor otherBubble READ otherBubble NOTIFY changed)
    Q_PROPERTY(QColor bubbleShadow READ bubbleShadow NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor switchTrackOff READ switchTrackOff NOTIFY changed)
    // The row of the developers' chat in the chat list: the primary colour at 10%.
    Q_PROPERTY(QColor developersRow READ developersRow NOTIFY changed)
    // The chat list's row of the chat open beside it: filled with the strong accent, what
    // stands on it drawn in onAccent.
    Q_PROPERTY(QColor selection READ selection NOTIFY changed)
    // Behind a hint laid over the app background: the background at 55%.
    Q_PROPERTY(QColor hintBackdrop READ hintBackdrop NOTIFY changed)
    // The dots of the empty chat pane's pattern: the secondary text colour at 6%.
    Q_PROPERTY(QColor patternDot READ patternDot NOTIFY changed)
    // The light band that sweeps over loading placeholders: the background at 25%.
    Q_PROPERTY(QColor shimmerBand READ shimmerBand NOTIFY changed)
    // A frosted panel over its blurred backdrop: its fill (#2A3441 at 72% dark, white at 74%
    // light), its hairline border (white at 20% dark, 90% light) and its shadow when raised
    // (black at 30% dark, 8% light).
    Q_PROPERTY(QColor frostedFill READ frostedFill NOTIFY changed)
    Q_PROPERTY(QColor frostedBorder READ frostedBorder NOTIFY changed)
    Q_PROPERTY(QColor frostedShadow READ frostedShadow NOTIFY changed)
    // The frosted panel's blur (its Gaussian sigma), border width and raised shadow.
    Q_PROPERTY(qreal frostedBlurSigma MEMBER frostedBlurSigma_ CONSTANT)
    Q_PROPERTY(qreal frostedBorderWidth MEMBER frostedBorderWidth_ CONSTANT)
    Q_PROPERTY(qreal frostedShadowOffset MEMBER frostedShadowOffset_ CONSTANT)
    Q_PROPERTY(qreal frostedShadowBlur MEMBER frostedShadowBlur_ CONSTANT)
    // The shadow of a raised surface such as the small call window (black at 45% dark, 20%
    // light); its offset and blur follow the surface's elevation.
    Q_PROPERTY(QColor elevationShadow READ elevationShadow NOTIFY changed)
    // The "Developer" badge: purple on the same purple at 12% (24% in the dark theme, where
    // the text leans 60% towards the text colour).
    Q_PROPERTY(QColor developerBadgeText READ developerBadgeText NOTIFY changed)
    Q_PROPERTY(QColor developerBadgeFill READ developerBadgeFill NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    // The window is wider than wideLayoutMinWidth.
    Q_PROPERTY(bool wide READ wide NOTIFY changed)

    // Colours that do not change with the brightness.
    Q_PROPERTY(QColor outline MEMBER outline_ CONSTANT)
    // Behind a modal dialog: black at 54%.
    Q_PROPERTY(QColor barrier MEMBER barrier_ CONSTANT)
    // Behind the optional update prompt, dialog or sheet: black at 32%.
    Q_PROPERTY(QColor promptBarrier MEMBER promptBarrier_ CONSTANT)
    // Behind the full-window picture viewer (black at 128 of 255) and under its controls
    // (black at 200 of 255).
    Q_PROPERTY(QColor viewerBackdrop MEMBER viewerBackdrop_ CONSTANT)
    Q_PROPERTY(QColor viewerControl MEMBER viewerControl_ CONSTANT)
    // The media viewer in full-window mode.
    Q_PROPERTY(QColor viewerOpaque MEMBER viewerOpaque_ CONSTANT)
    // Under texts and marks laid over pictures.
    Q_PROPERTY(QColor mediaScrim MEMBER mediaScrim_ CONSTANT)
    // The thin bar of a video playing muted in its bubble.
    Q_PROPERTY(QColor inlineVideoProgress MEMBER inlineVideoProgress_ CONSTANT)
    // Over an attachment that was sent (black at 38%), and the dark area of one that is no
    // picture.
    Q_PROPERTY(QColor sentScrim MEMBER sentScrim_ CONSTANT)
    Q_PROPERTY(QColor attachmentBackdrop MEMBER attachmentBackdrop_ CONSTANT)
    // Over an attachment that failed: the error colour at 110 of 255.
    Q_PROPERTY(QColor failedScrim READ failedScrim NOTIFY changed)
    Q_PROPERTY(QColor failedChip READ failedChip NOTIFY changed)
    // Over a picture that is still being sent, and the disc and mark of its progress.
    Q_PROPERTY(QColor sendingScrim MEMBER sendingScrim_ CONSTANT)
    Q_PROPERTY(QColor progressDisc MEMBER progressDisc_ CONSTANT)
    Q_PROPERTY(QColor progressMark MEMBER progressMark_ CONSTANT)
    // The two layers of the light shadow under other people's bubbles (narrow light layout).
    Q_PROPERTY(QColor shadowOuter MEMBER shadowOuter_ CONSTANT)
    Q_PROPERTY(QColor shadowInner MEMBER shadowInner_ CONSTANT)
    // The badge of a chat linked to Telegram.
    Q_PROPERTY(QColor telegram MEMBER telegram_ CONSTANT)
    // The presence dots of users who are online, and away.
    Q_PROPERTY(QColor presenceOnline MEMBER presenceOnline_ CONSTANT)
    Q_PROPERTY(QColor presenceAway MEMBER presenceAway_ CONSTANT)
    // Behind a QR code, which scanners read dark on light in either theme.
    Q_PROPERTY(QColor paper MEMBER paper_ CONSTANT)
    // The ink of the My QR code card, its code and its name, on paper in either theme.
    Q_PROPERTY(QColor qrCardInk MEMBER qrCardInk_ CONSTANT)
    // The My QR code card: its corners, its top padding (under the avatar) and the free band
    // above it, where the avatar stands out.
    Q_PROPERTY(int qrCardRadius MEMBER qrCardRadius_ CONSTANT)
    Q_PROPERTY(int qrCardTopPadding MEMBER qrCardTopPadding_ CONSTANT)
    Q_PROPERTY(int qrCardBand MEMBER qrCardBand_ CONSTANT)

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    // The platform's body text size in pixels, which the reader's text scale multiplies.
    Q_PROPERTY(qreal platformTextSize READ platformTextSize CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily CONSTANT)
    Q_PROPERTY(int wideLayoutMinWidth READ wideLayoutMinWidth CONSTANT)

    // The type scale, in pixels.
    Q_PROPERTY(int textTiny MEMBER textTiny_ CONSTANT)
    Q_PROPERTY(int textBadge MEMBER textBadge_ CONSTANT)
    Q_PROPERTY(int textCaption MEMBER textCaption_ CONSTANT)
    Q_PROPERTY(int textSmall MEMBER textSmall_ CONSTANT)
    Q_PROPERTY(int textLabel MEMBER textLabel_ CONSTANT)
    Q_PROPERTY(int textBody MEMBER textBody_ CONSTANT)
    Q_PROPERTY(int textMessage MEMBER textMessage_ CONSTANT)
    Q_PROPERTY(int textTitle MEMBER textTitle_ CONSTANT)
    Q_PROPERTY(int textHeadline MEMBER textHeadline_ CONSTANT)
    Q_PROPERTY(int textLarge MEMBER textLarge_ CONSTANT)
    Q_PROPERTY(int textDisplay MEMBER textDisplay_ CONSTANT)
    Q_PROPERTY(int textHero MEMBER textHero_ CONSTANT)
    // An emoji of a key verification and its cell.
    Q_PROPERTY(int textSasEmoji MEMBER textSasEmoji_ CONSTANT)
    Q_PROPERTY(int sasEmojiCellWidth MEMBER sasEmojiCellWidth_ CONSTANT)
    Q_PROPERTY(int textCodeEntry MEMBER textCodeEntry_ CONSTANT)
    Q_PROPERTY(int textCode MEMBER textCode_ CONSTANT)

    // Icon sizes, in pixels.
    Q_PROPERTY(int iconTiny MEMBER iconTiny_ CONSTANT)
    Q_PROPERTY(int iconSmall MEMBER iconSmall_ CONSTANT)
    Q_PROPERTY(int iconMedium MEMBER iconMedium_ CONSTANT)
    Q_PROPERTY(int iconStandard MEMBER iconStandard_ CONSTANT)
    Q_PROPERTY(int iconLarge MEMBER iconLarge_ CONSTANT)
    Q_PROPERTY(int iconHuge MEMBER iconHuge_ CONSTANT)
    // The broken-image icon of a picture that cannot be shown, at most this and the
    // picture's height.
    Q_PROPERTY(int brokenImageIconSize MEMBER brokenImageIconSize_ CONSTANT)
    // The side of a button beside the composer or over the timeline, and the height of a
    // menu or sheet row.
    Q_PROPERTY(int controlSize MEMBER controlSize_ CONSTANT)
    // The voice recorder bar: its least height, its pause button's side, and one level bar's
    // width, gap before it and full height.
    Q_PROPERTY(int voiceBarHeight MEMBER voiceBarHeight_ CONSTANT)
    // A call message's telephone or camera, and the gap between its two lines.
    Q_PROPERTY(int callTileIconSize MEMBER callTileIconSize_ CONSTANT)
    Q_PROPERTY(int callTileLineGap MEMBER callTileLineGap_ CONSTANT)
    Q_PROPERTY(int voicePauseButtonSize MEMBER voicePauseButtonSize_ CONSTANT)
    Q_PROPERTY(int voiceLevelWidth MEMBER voiceLevelWidth_ CONSTANT)
    Q_PROPERTY(int voiceLevelGap MEMBER voiceLevelGap_ CONSTANT)
    Q_PROPERTY(int voiceLevelHeight MEMBER voiceLevelHeight_ CONSTANT)
    // An audio message's play button, the strip its waveform and seek slider share, and the
    // slider's round thumb.
    Q_PROPERTY(int audioButtonSize MEMBER audioButtonSize_ CONSTANT)
    Q_PROPERTY(int audioStripHeight MEMBER audioStripHeight_ CONSTANT)
    Q_PROPERTY(int audioThumbSize MEMBER audioThumbSize_ CONSTANT)
    // The side of a case report's photo or video preview in a row of several, the height of
    // a single one (as wide as the form), the widest a file chip's label gets, the lines its
    // description field shows before growing and at most before it scrolls.
    Q_PROPERTY(int caseAttachmentTileSize MEMBER caseAttachmentTileSize_ CONSTANT)
    Q_PROPERTY(int caseSinglePreviewHeight MEMBER caseSinglePreviewHeight_ CONSTANT)
    Q_PROPERTY(int caseChipLabelMaxWidth MEMBER caseChipLabelMaxWidth_ CONSTANT)
    Q_PROPERTY(int caseDescriptionMinLines MEMBER caseDescriptionMinLines_ CONSTANT)
    Q_PROPERTY(int caseDescriptionMaxLines MEMBER caseDescriptionMaxLines_ CONSTANT)
    // The height of an entry of a popup menu (the case report's attach menu, a contact's).
    Q_PROPERTY(int menuItemHeight MEMBER menuItemHeight_ CONSTANT)
    // The circular progress indicator of a progress box: its side and its stroke.
    Q_PROPERTY(int progressIndicatorSize MEMBER progressIndicatorSize_ CONSTANT)
    Q_PROPERTY(int progressStrokeWidth MEMBER progressStrokeWidth_ CONSTANT)
    // The small one beside a line of text, as "Loading old messages…" has it.
    Q_PROPERTY(int progressIndicatorSmall MEMBER progressIndicatorSmall_ CONSTANT)
    // A small avatar: the account on its tab, the one typing under the timeline.
    Q_PROPERTY(int avatarSmall MEMBER avatarSmall_ CONSTANT)
    // The smallest avatar: a voter's beside a poll answer's vote count.
    Q_PROPERTY(int avatarTiny MEMBER avatarTiny_ CONSTANT)
    // The sender's picture in the media viewer's bottom bar.
    Q_PROPERTY(int avatarViewer MEMBER avatarViewer_ CONSTANT)

    // Spacing and corner radii, in pixels. Spacing runs tiny, xSmall, compact, small, relaxed,
    // medium, large, xLarge; a dialog's content keeps dialogPadding from its edges.
    Q_PROPERTY(int spacingTiny MEMBER spacingTiny_ CONSTANT)
    Q_PROPERTY(int spacingXSmall MEMBER spacingXSmall_ CONSTANT)
    Q_PROPERTY(int spacingCompact MEMBER spacingCompact_ CONSTANT)
    Q_PROPERTY(int spacingSmall MEMBER spacingSmall_ CONSTANT)
    Q_PROPERTY(int spacingRelaxed MEMBER spacingRelaxed_ CONSTANT)
    Q_PROPERTY(int spacingMedium MEMBER spacingMedium_ CONSTANT)
    Q_PROPERTY(int spacingLarge MEMBER spacingLarge_ CONSTANT)
    Q_PROPERTY(int spacingXLarge MEMBER spacingXLarge_ CONSTANT)
    Q_PROPERTY(int dialogPadding MEMBER dialogPadding_ CONSTANT)
    // The accent bar along the leading edge of a quoted reply, a link preview and the
    // composer's reply or edit banner.
    Q_PROPERTY(int quoteBarWidth MEMBER quoteBarWidth_ CONSTANT)
    Q_PROPERTY(int radiusSmall MEMBER radiusSmall_ CONSTANT)
    // The hover and tap highlight of a file message's row.
    Q_PROPERTY(int radiusFileRow MEMBER radiusFileRow_ CONSTANT)
    // The corner of a quoted reply in the narrow light layout.
    Q_PROPERTY(int radiusQuoteCompact MEMBER radiusQuoteCompact_ CONSTANT)
    // The corner of the small picture of a pinned message.
    Q_PROPERTY(int radiusThumbnail MEMBER radiusThumbnail_ CONSTANT)
    Q_PROPERTY(int radiusMedium MEMBER radiusMedium_ CONSTANT)
    Q_PROPERTY(int radiusField MEMBER radiusField_ CONSTANT)
    Q_PROPERTY(int radiusLarge MEMBER radiusLarge_ CONSTANT)
    Q_PROPERTY(int radiusDialog MEMBER radiusDialog_ CONSTANT)
    Q_PROPERTY(int radiusPill MEMBER radiusPill_ CONSTANT)
    // The optional update prompt: the dialog's corners, and the top corners of its sheet.
    Q_PROPERTY(int radiusPrompt MEMBER radiusPrompt_ CONSTANT)
    Q_PROPERTY(int radiusPromptSheet MEMBER radiusPromptSheet_ CONSTANT)
    // Maps: the width of a location card and of the share dialog's map, the heights of the
    // card's map and the dialog's, and the two pin sizes (on a small map, on a full one).
    Q_PROPERTY(int mapCardWidth MEMBER mapCardWidth_ CONSTANT)
    // The add-employee dialogs at most this wide.
    Q_PROPERTY(int adminDialogMaxWidth MEMBER adminDialogMaxWidth_ CONSTANT)
    Q_PROPERTY(int mapCardHeight MEMBER mapCardHeight_ CONSTANT)
    Q_PROPERTY(int mapPreviewHeight MEMBER mapPreviewHeight_ CONSTANT)
    Q_PROPERTY(int mapPin MEMBER mapPin_ CONSTANT)
    Q_PROPERTY(int mapPinLarge MEMBER mapPinLarge_ CONSTANT)

    // Durations, in milliseconds.
    Q_PROPERTY(int durationShort MEMBER durationShort_ CONSTANT)
    Q_PROPERTY(int durationSpring MEMBER durationSpring_ CONSTANT)
    Q_PROPERTY(int durationStandard MEMBER durationStandard_ CONSTANT)
    Q_PROPERTY(int durationScroll MEMBER durationScroll_ CONSTANT)
    Q_PROPERTY(int durationPulse MEMBER durationPulse_ CONSTANT)
    Q_PROPERTY(int durationSpin MEMBER durationSpin_ CONSTANT)

    // Easing: the app transition's curve forward and back, and the curve of moves (a scroll,
    // a swiped tile springing back, a message rising in).
    Q_PROPERTY(QEasingCurve easingEnter READ easingEnter CONSTANT)
    Q_PROPERTY(QEasingCurve easingExit READ easingExit CONSTANT)
    Q_PROPERTY(QEasingCurve easingMove READ easingMove CONSTANT)
    // The curve of a paged view moving to its next or previous page: an ease-out cubic.
    Q_PROPERTY(QEasingCurve easingPage READ easingPage CONSTANT)

public:
    // How strongly a tint lays its colour over what is under it; TintSelection is the highlight
    // of selected text, the text's own colour at half strength.
    enum Tint { TintFaint, TintSoft, TintMedium, TintSelection };
    Q_ENUM(Tint)

    explicit Theme(QObject *parent = nullptr);

    // The engine's instance (made on first use).
    static Theme *of(QQmlEngine &engine);
    static Theme *create(QQmlEngine *engine, QJSEngine *);

    // Follows the brightness and layout of these settings (none: the light, wide theme).
    void setSettings(AppSettingsBuilder *settings);

    const AppColors &colors() const { return colors_; }
    QColor surface() const { return colors_.surface; }
    QColor background() const { return colors_.background; }
    QColor card() const { return colors_.card; }
    QColor inputFill() const { return colors_.inputFill; }
    QColor accent() const { return colors_.accent; }
    QColor accentStrong() const { return colors_.accentStrong; }
    QColor onAccent() const { return colors_.onAccent; }
    QColor failedScrim() const {
        QColor color = error();
        color.setAlpha(110);
        return color;
    }
    // Under a file that failed to go out: the critical colour, faint.
    QColor failedChip() const {
        QColor color = error();
        color.setAlphaF(0.09f);
        return color;
    }
    QColor backgroundAlt() const { return colors_.backgroundAlt; }
    QColor textPrimary() const { return colors_.textPrimary; }
    QColor textSecondary() const { return colors_.textSecondary; }
    QColor divider() const { return colors_.divider; }
    QColor error() const { return colors_.error; }
    QColor onError() const { return colors_.onError; }
    QColor positive() const { return colors_.positive; }
    QColor ownBubble() const { return colors_.ownBubble; }
    QColor ownBubbleMeta() const { return colors_.ownBubbleMeta; }
    QColor otherBubble() const { return colors_.otherBubble; }
    QColor bubbleShadow() const { return colors_.bubbleShadow; }
    QColor primary() const { return primaryColor(dark_, wide_); }
    QColor switchTrackOff() const { return switchTrackOffColor(dark_); }
    QColor developersRow() const;
    QColor selection() const { return colors_.accentStrong; }
    QColor hintBackdrop() const;
    QColor patternDot() const;
    QColor shimmerBand() const;
    QColor frostedFill() const;
    QColor frostedBorder() const;
    QColor frostedShadow() const;
    QColor elevationShadow() const;
    QColor developerBadgeText() const;
    QColor developerBadgeFill() const;
    bool dark() const { return dark_; }
    bool wide() const { return wide_; }
    QString fontFamily() const;
    qreal platformTextSize() const;
    QString iconFamily() const;
    // Keys and codes the user copies by hand.
    QString monospaceFamily() const { return QStringLiteral("RobotoMono"); }
    static int wideLayoutMinWidth() { return zv::wideLayoutMinWidth; }
    QEasingCurve easingEnter() const { return transitionCurve(false); }
    QEasingCurve easingExit() const { return transitionCurve(true); }
    QEasingCurve easingMove() const { return QEasingCurve(QEasingCurve::OutCubic); }
    static QEasingCurve easingPage();

    // The icon's glyph in iconFamily (see MaterialIcons).
    Q_INVOKABLE QString icon(const QString &name) const;
    // The image source of the app's one-colour picture at the path drawn in the colour.
    Q_INVOKABLE QString tintedAsset(const QString &path, const QColor &color) const;
    // The height a text item of one line of the app's font at this pixel size takes (whole
    // pixels, as the item lays it out).
    Q_INVOKABLE qreal textLineHeight(qreal pixelSize) const;
    // `base` as a see-through fill of this strength: a link preview's card (faint), a quoted
    // reply in the narrow light layout (soft), an own message's quoted reply, a chip of a
    // reaction of one's own and a selected or highlighted message (medium).
    Q_INVOKABLE QColor tint(const QColor &base, zv::Theme::Tint strength) const;
    // Whether a window (or pane) this wide has the two-pane layout.
    Q_INVOKABLE bool isWide(qreal width) const { return isWideLayout(width); }
    // How a dialog looks at linear progress `t` (0 to 1) of its entrance: the app transition
    // of kind scale.
    Q_INVOKABLE zv::TransitionEffect dialogEntrance(qreal t) const;

signals:
    void changed();

private:
    void update();

    QPointer<AppSettingsBuilder> settings_;
    AppColors colors_;
    bool dark_ = false;
    bool wide_ = true;

    QColor outline_{0xD0, 0xD0, 0xD0};
    QColor barrier_{0, 0, 0, 138};
    QColor promptBarrier_{0, 0, 0, 82};
    QColor mediaScrim_{0, 0, 0, 153};
    QColor inlineVideoProgress_{255, 255, 255, 230};
    QColor sentScrim_{0, 0, 0, 97};
    QColor attachmentBackdrop_{0, 0, 0, 255};
    QColor viewerBackdrop_{0, 0, 0, 128};
    QColor viewerControl_{0, 0, 0, 200};
    QColor viewerOpaque_{0, 0, 0, 255};
    QColor sendingScrim_{0, 0, 0, 66};
    QColor progressDisc_{255, 255, 255, 225};
    QColor progressMark_{0, 0, 0};
    QColor shadowOuter_ = QColor::fromRgbF(0, 0, 0, 0.07f);
    QColor shadowInner_ = QColor::fromRgbF(0, 0, 0, 0.06f);
    QColor telegram_{0x2A, 0xAB, 0xEE};
    QColor presenceOnline_{0x34, 0xC7, 0x59};
    QColor presenceAway_{0xFF, 0xB0, 0x20};
    QColor paper_{0xFF, 0xFF, 0xFF};
    QColor qrCardInk_{0x0F, 0x17, 0x2A};
    qreal frostedBlurSigma_ = 18;
    qreal frostedBorderWidth_ = 0.6;
    qreal frostedShadowOffset_ = 4;
    qreal frostedShadowBlur_ = 18;
    int qrCardRadius_ = 24;
    int qrCardTopPadding_ = 48;
    int qrCardBand_ = 36;

    int textTiny_ = 9;
    int textBadge_ = 10;
    int textCaption_ = 11;
    int textSmall_ = 12;
    int textLabel_ = 13;
    int textBody_ = 14;
    int textMessage_ = 15;
    int textTitle_ = 16;
    int textHeadline_ = 18;
    int textLarge_ = 20;
    int textDisplay_ = 22;
    int textHero_ = 24;
    int textSasEmoji_ = 32;
    int sasEmojiCellWidth_ = 72;
    int textCodeEntry_ = 28;
    int textCode_ = 32;

    int iconTiny_ = 14;
    int iconSmall_ = 18;
    int iconMedium_ = 20;
    int iconStandard_ = 24;
    int iconLarge_ = 40;
    int iconHuge_ = 48;
    int brokenImageIconSize_ = 64;
    int controlSize_ = 44;
    int voiceBarHeight_ = 56;
    int callTileIconSize_ = 32;
    int callTileLineGap_ = 3;
    int voicePauseButtonSize_ = 48;
    int voiceLevelWidth_ = 4;
    int voiceLevelGap_ = 2;
    int voiceLevelHeight_ = 36;
    int audioButtonSize_ = 36;
    int audioStripHeight_ = 32;
    int audioThumbSize_ = 12;
    int caseAttachmentTileSize_ = 132;
    int caseSinglePreviewHeight_ = 220;
    int caseChipLabelMaxWidth_ = 200;
    int caseDescriptionMinLines_ = 3;
    int caseDescriptionMaxLines_ = 8;
    int menuItemHeight_ = 48;
    int progressIndicatorSize_ = 36;
    int progressStrokeWidth_ = 2;
    int progressIndicatorSmall_ = 16;
    int avatarSmall_ = 24;
    int avatarViewer_ = 36;
    int avatarTiny_ = 12;

    int spacingTiny_ = 2;
    int spacingXSmall_ = 4;
    int spacingCompact_ = 6;
    int spacingSmall_ = 8;
    int spacingRelaxed_ = 10;
    int spacingMedium_ = 12;
    int spacingLarge_ = 16;
    int spacingXLarge_ = 24;
    int dialogPadding_ = 20;
    int quoteBarWidth_ = 3;
    int radiusSmall_ = 4;
    int radiusFileRow_ = 9;
    int radiusQuoteCompact_ = 5;
    int radiusThumbnail_ = 6;
    int radiusMedium_ = 12;
    int radiusField_ = 14;
    int radiusLarge_ = 16;
    int radiusDialog_ = 18;
    int radiusPill_ = 28;
    int radiusPrompt_ = 20;
    int radiusPromptSheet_ = 24;
    int mapCardWidth_ = 320;
    int adminDialogMaxWidth_ = 480;
    int mapCardHeight_ = 180;
    int mapPreviewHeight_ = 280;
    int mapPin_ = 36;
    int mapPinLarge_ = 44;

    int durationShort_ = 150;
    int durationSpring_ = 200;
    int durationStandard_ = 240;
    int durationScroll_ = 250;
    int durationPulse_ = 300;
    int durationSpin_ = 1000;
};

} // namespace zv
