pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// The audio message that plays while its bubble is off screen: play or pause, where it is and
// who sent it (a tap goes to the message), and a close button that stops it.
Rectangle {
    id: banner
    objectName: "now_playing_banner"

    property AudioPlayback playback: null

    signal messageRequested(string route)

    readonly property MediaPlayer player: playback ? playback.player : null
    readonly property bool showsPlay: !player || !player.playing || player.atEnd

    visible: playback !== null && playback.bannerShown && player !== null
    implicitHeight: visible ? row.implicitHeight + 2 * Theme.spacingSmall : 0
    color: Theme.card

    Row {
        id: row
        x: Theme.spacingSmall
        y: Theme.spacingSmall
        width: banner.width - 2 * Theme.spacingSmall
        spacing: Theme.spacingSmall
        HeaderIconButton {
            objectName: "now_playing_toggle"
            anchors.verticalCenter: parent.verticalCenter
            iconName: banner.showsPlay ? "play_arrow" : "pause"
            tip: banner.showsPlay ? qsTrId("viewerPlay") : qsTrId("viewerPause")
            onClicked: banner.playback.bannerToggle()
        }
        Text {
            objectName: "now_playing_text"
            width: row.width - 2 * Theme.controlSize - 2 * row.spacing
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.textBody
            color: Theme.textPrimary
            textFormat: Text.PlainText
            text: banner.playback ? banner.playback.bannerText : ""
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: banner.messageRequested(banner.playback.bannerRoute)
            }
        }
        HeaderIconButton {
            objectName: "now_playing_close"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            tip: qsTrId("nowPlayingClose")
            onClicked: banner.playback.stopPlayback()
        }
    }
}
