import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The one row of every settings page: an icon, the title with an optional subtitle, an
// optional trailing value or view, and the tap (`activated`). A row without action neither
// reacts nor shows a chevron; a destructive row is drawn in the error colour, without one.
Item {
    id: tile

    property string iconName: ""
    // When given, the icon stands in a square of this colour.
    property color iconBackground: "transparent"
    // When given, the tint of the icon and of the title (the error colour still wins for a
    // destructive row).
    property color tintColor: "transparent"
    // When given, the icon's colour alone (a locked row's grey lock).
    property color iconColor: "transparent"
    property string title: ""
    property string subtitle: ""
    // At most this many subtitle lines, the last cut with an ellipsis; 0: no limit.
    property int subtitleMaximumLines: 0
    // Shown in place of the subtitle text.
    property Item subtitleItem: null
    // The subtitle as escaped markup whose links open (`linkActivated`); built in C++ from
    // plain text, never taken from a sender as it is.
    property string subtitleLinksHtml: ""
    property string trailingText: ""
    // A small dot before the trailing value (something new, such as an update).
    property bool trailingDot: false
    readonly property int dotSize: 7
    property bool highlighted: false
    property bool destructive: false
    property bool hasAction: true
    // The entry rows of the settings home page.
    property bool entryStyle: false
    property bool wide: true
    // Shown at the end in place of the chevron.
    property Item trailingItem: null
    // Shown at the start in place of the icon (a person's picture).
    property Item leadingItem: null

    // A spinner in place of the icon while the row's work runs.
    property bool busy: false
    readonly property int busySize: 20
    // A row whose tap acts in place (copies, toggles) rather than opening a page.
    property bool inPlaceAction: false

    readonly property bool chevronShown: trailingItem === null && hasAction && !destructive
                                         && !inPlaceAction
    readonly property int iconBox: 30
    readonly property int iconSize: 22
    readonly property int chevronSize: 20
    // Before the trailing value, view or chevron.
    readonly property int trailingGap: 8
    readonly property int textGap: 12
    readonly property int minimumHeight: entryStyle && wide ? 56 : 52
    readonly property int rowPadding: entryStyle ? 7 : 10
    readonly property int titleSize: wide ? (entryStyle ? Theme.textBody : Theme.textLabel) : 17
    readonly property int entrySubtitleSize: 12
    readonly property real entryLineHeight: 1.4
    readonly property int highlightDuration: 240
    readonly property bool tinted: tintColor.a > 0
    readonly property color tint: destructive ? Theme.error : tinted ? tintColor : Theme.textPrimary
    readonly property color iconTint: destructive ? Theme.error
                                                  : iconColor.a > 0 ? iconColor
                                                  : tinted ? tintColor : Theme.textSecondary

    signal activated()
    // A tap on the row (a click, or the tap handler).
    signal clicked()
    signal linkActivated(string link)

    onTrailingItemChanged: {
        if (trailingItem)
            trailingItem.parent = trailingSlot
    }
    onLeadingItemChanged: {
        if (leadingItem)
            leadingItem.parent = leadingSlot
    }
    onSubtitleItemChanged: {
        if (subtitleItem)
            subtitleItem.parent = subtitleSlot
    }

    implicitHeight: Math.max(minimumHeight, line.implicitHeight + 2 * rowPadding)
    Accessible.role: hasAction ? Accessible.Button : Accessible.StaticText
    Accessible.name: title
    Accessible.selected: highlighted
    onClicked: {
        // A tap on a link of the subtitle opens the link only.
        if (hasAction && subtitleLabel.hoveredLink === "")
            tile.activated()
    }

    TapHandler {
        enabled: tile.hasAction
        onTapped: tile.clicked()
    }
    HoverHandler {
        enabled: tile.hasAction
        cursorShape: Qt.PointingHandCursor
    }

    Rectangle {
        anchors.fill: parent
        color: tile.highlighted ? Theme.backgroundAlt : Theme.card
        Behavior on color {
            ColorAnimation {
                duration: tile.highlightDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0]
            }
        }
    }

    RowLayout {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        Item {
            id: leadingSlot
            visible: tile.leadingItem !== null
            Layout.preferredWidth: tile.leadingItem ? tile.leadingItem.implicitWidth : 0
            Layout.preferredHeight: tile.leadingItem ? tile.leadingItem.implicitHeight : 0
        }

        Item {
            id: iconSlot
            Layout.preferredWidth: tile.iconBox
            Layout.preferredHeight: tile.iconBox
            visible: (tile.iconName !== "" || tile.busy) && tile.leadingItem === null
            BusyIndicator {
                objectName: "settings_tile_busy"
                anchors.centerIn: parent
                visible: tile.busy
                running: tile.busy
                width: tile.busySize
                height: tile.busySize
                padding: 0
            }
            AppIcon {
                objectName: "settings_tile_icon"
                anchors.centerIn: parent
                visible: tile.iconBackground.a === 0 && !tile.busy
                name: tile.iconName
                size: tile.iconSize
                color: tile.iconTint
            }
            SettingsIconTile {
                objectName: "settings_tile_icon_tile"
                anchors.centerIn: parent
                visible: tile.iconBackground.a > 0 && !tile.busy
                iconName: tile.iconName
                tileColor: tile.iconBackground
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            // 12 after the icon or the leading view.
            Layout.leftMargin: tile.leadingItem !== null || tile.iconName !== "" || tile.busy
                              ? tile.textGap : 0
            spacing: 2
            Label {
                objectName: "settings_tile_title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: tile.titleSize
                lineHeight: tile.entryStyle && tile.wide ? tile.entryLineHeight : 1.0
                color: tile.tint
                text: tile.title
            }
            Item {
                id: subtitleSlot
                visible: tile.subtitleItem !== null
                Layout.fillWidth: true
                Layout.preferredHeight: tile.subtitleItem ? tile.subtitleItem.implicitHeight : 0
            }
            Label {
                id: subtitleLabel
                objectName: "settings_tile_subtitle"
                Layout.fillWidth: true
                visible: text !== "" && tile.subtitleItem === null
                maximumLineCount: tile.subtitleMaximumLines > 0 ? tile.subtitleMaximumLines
                                                                : 2147483647
                elide: tile.subtitleMaximumLines > 0 ? Text.ElideRight : Text.ElideNone
                textFormat: tile.subtitleLinksHtml !== "" ? Text.StyledText : Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: tile.entryStyle ? tile.entrySubtitleSize : Theme.textCaption
                lineHeight: tile.entryStyle ? tile.entryLineHeight : 1.0
                color: Theme.textSecondary
                linkColor: Theme.primary
                text: tile.subtitleLinksHtml !== "" ? tile.subtitleLinksHtml : tile.subtitle
                onLinkActivated: (link) => tile.linkActivated(link)
            }
        }

        Rectangle {
            objectName: "settings_tile_dot"
            visible: tile.trailingDot
            Layout.leftMargin: tile.trailingGap
            Layout.preferredWidth: tile.dotSize
            Layout.preferredHeight: tile.dotSize
            radius: tile.dotSize / 2
            color: Theme.primary
        }

        Label {
            objectName: "settings_tile_trailing"
            visible: tile.trailingText !== ""
            Layout.leftMargin: tile.trailingDot ? Theme.spacingXSmall : tile.trailingGap
            Layout.maximumWidth: line.width * 0.3
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textSecondary
            text: tile.trailingText
        }

        Item {
            id: trailingSlot
            visible: tile.trailingItem !== null
            Layout.leftMargin: tile.trailingGap
            Layout.preferredWidth: tile.trailingItem ? tile.trailingItem.implicitWidth : 0
            Layout.preferredHeight: tile.trailingItem ? tile.trailingItem.implicitHeight : 0
        }

        AppIcon {
            objectName: "settings_tile_chevron"
            visible: tile.chevronShown
            Layout.leftMargin: tile.trailingGap
            name: "chevron_right"
            size: tile.chevronSize
            color: Theme.textSecondary
        }
    }
}
