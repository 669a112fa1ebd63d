pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// One message of the timeline: avatar column, the painted bubble with its sender line,
// reply quote, content and time badge, and the reactions under it.
Item {
    id: bubble

    property MessageDisplay display: null
    // Draws the senders' avatars and those of the reactors dialog; without one, initials on
    // the accent colour.
    property AvatarHelper avatarHelper: null
    property string eventId: ""
    // What the message display worked out for the item (MessageDisplay.item).
    property messageItem item
    property list<string> albumEventIds
    // What wraps each picture of an album (AlbumTile.eventWrapper).
    property Component eventWrapper: null
    property bool compactLight: false
    property real maxBubbleWidth: 570
    property bool selected: false
    property bool highlighted: false
    property bool selectionMode: false
    property real textScale: 1
    property color textColor: Theme.textPrimary
    property color linkColor: Theme.accent
    // The sender's avatar beside a run, and the select mark in its place.
    readonly property int avatarSize: 32

    signal jumpRequested(string eventId)
    signal replyRequested(string eventId)
    signal selectionToggled()
    signal userProfileRequested(string userId)

    readonly property bool own: item.own
    readonly property bool bare: item.bare
    readonly property int tile: item.tile
    readonly property messageTextTile textContent: item.textTile
    readonly property messageReply reply: item.reply
    readonly property bool isAlbum: albumEventIds.length >= 2
    readonly property albumGrid albumLayout: isAlbum && display
                                             ? display.album(albumEventIds, maxBubbleWidth)
                                             : emptyAlbum
    property albumGrid emptyAlbum
    readonly property color bubbleColor: bare ? "transparent"
                                       : own ? Theme.ownBubble : Theme.otherBubble
    readonly property color badgeColor: own && !bare ? Theme.ownBubbleMeta
                                                     : Theme.textSecondary
    readonly property messageBadge badgeData: selected ? item.fullBadge : item.badge
    readonly property string previewUrl: textContent.linkPreviewUrl
    readonly property linkPreview preview: previewUrl !== "" && display && display.revision >= 0
                                           ? display.linkPreview(previewUrl) : noPreview
    property linkPreview noPreview
    readonly property bool hasPreview: preview.shown
    readonly property bool badgeOnOwnLine: item.badgeBelow || hasPreview
    readonly property bool selectButtonShown: selectionMode && !isAlbum

    // The first letter of a name, or "?" without one.
    function initialOf(name) {
        return name ? String(name).charAt(0).toUpperCase() : "?"
    }

    implicitHeight: layout.implicitHeight + (item.joinedAbove ? 1 : Theme.spacingCompact) + 1

    Rectangle {
        anchors.fill: parent
        visible: bubble.selected || bubble.highlighted
        color: Theme.tint(bubble.linkColor, Theme.TintMedium)
    }

    // In selection mode the leading column holds the select mark (an album's pictures
    // carry their own).
    Item {
        id: selectButton
        visible: bubble.selectButtonShown
        x: Theme.spacingMedium
        y: layout.y + Math.max(0, box.height - height)
        width: bubble.avatarSize
        height: bubble.avatarSize
        Accessible.role: Accessible.CheckBox
        Accessible.name: qsTrId("messageSelect")
        Accessible.checked: bubble.selected
        Rectangle {
            anchors.centerIn: parent
            width: 22
            height: 22
            radius: width / 2
            color: bubble.selected ? bubble.linkColor : "transparent"
            border.width: 2
            border.color: bubble.selected ? bubble.linkColor : Theme.textSecondary
            AppIcon {
                anchors.centerIn: parent
                visible: bubble.selected
                color: Theme.onAccent
                size: Theme.iconTiny
                name: "check"
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bubble.selectionToggled()
        }
    }

    Row {
        id: layout
        y: bubble.item.joinedAbove ? 1 : Theme.spacingCompact
        x: bubble.own ? bubble.width - width - Theme.spacingMedium
                     : Theme.spacingMedium
                       + (bubble.selectButtonShown ? selectButton.width + Theme.spacingSmall : 0)
        spacing: Theme.spacingSmall
        layoutDirection: bubble.own ? Qt.RightToLeft : Qt.LeftToRight

        // Avatar of the sender beside the last message of a run.
        Item {
            visible: bubble.item.avatarColumn && !bubble.selectButtonShown
            width: bubble.avatarSize
            height: column.height
            // The sender's picture, or initials in the sender's own colours.
            Avatar {
                objectName: "message_sender_avatar"
                visible: bubble.item.showAvatar && bubble.avatarHelper !== null
                // Beside the bubble's bottom edge, not the reactions under it.
                y: Math.max(0, box.height - height)
                helper: bubble.avatarHelper
                name: bubble.item.senderName
                uri: bubble.item.senderAvatarUrl
                size: bubble.avatarSize
                tappable: true
                onTapped: bubble.userProfileRequested(bubble.item.senderId)
            }
            Rectangle {
                visible: bubble.item.showAvatar && bubble.avatarHelper === null
                y: Math.max(0, box.height - height)
                width: bubble.avatarSize
                height: bubble.avatarSize
                radius: width / 2
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    color: Theme.onAccent
                    font.pixelSize: Theme.textLabel
                    font.weight: 600
                    textFormat: Text.PlainText
                    text: bubble.initialOf(bubble.item.senderName)
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bubble.userProfileRequested(bubble.item.senderId)
                }
            }
        }

        Column {
            id: column
            spacing: Theme.spacingXSmall

            Item {
                id: box
                width: Math.min(bubble.maxBubbleWidth, Math.max(inner.implicitWidth, 48))
                height: inner.implicitHeight

                BubbleShape {
                    anchors.fill: parent
                    color: bubble.bubbleColor
                    radii: bubble.item.radii
                    tail: bubble.item.tail
                    own: bubble.own
                    borderColor: bubble.item.failed ? Theme.error : "transparent"
                    shadow: bubble.compactLight && !bubble.own && !bubble.bare
                }

                Column {
                    id: inner
                    width: box.width

                    Row {
                        visible: bubble.item.showSender
                        x: Theme.spacingRelaxed
                        topPadding: Theme.spacingCompact
                        spacing: Theme.spacingXSmall
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: bubble.item.powerIcon !== ""
                            size: Math.round(Theme.textSmall * bubble.textScale)
                            color: Theme.accent
                            name: bubble.item.powerIcon
                        }
                        Text {
                            width: Math.min(implicitWidth, box.width - 40)
                            elide: Text.ElideRight
                            font.weight: 600
                            font.pixelSize: Math.round(Theme.textLabel * bubble.textScale)
                            textFormat: Text.PlainText
                            color: Theme.accent
                            text: bubble.item.senderName
                        }
                        DeveloperBadge {
                            anchors.verticalCenter: parent.verticalCenter
                            roles: bubble.display ? bubble.display.developerRoles : null
                            userId: bubble.item.senderId
                        }
                    }

                    // "Forwarded from: <name>" of a forwarded message.
                    Row {
                        id: forwarded
                        readonly property string originName: bubble.item.forwardedFrom.name
                        readonly property color tint: bubble.own ? bubble.textColor : Theme.accent
                        visible: originName !== ""
                        x: Theme.spacingRelaxed
                        topPadding: Theme.spacingCompact
                        bottomPadding: Theme.spacingTiny
                        spacing: Theme.spacingXSmall
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: Math.round(Theme.textSmall * bubble.textScale)
                            color: parent.tint
                            text: qsTrId("messageForwardedFrom") + ": "
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: height / 2
                            color: parent.tint
                            clip: true
                            Text {
                                anchors.centerIn: parent
                                font.pixelSize: Theme.textTiny
                                color: Theme.onAccent
                                textFormat: Text.PlainText
                                text: bubble.initialOf(forwarded.originName)
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, box.width - 140)
                            elide: Text.ElideRight
                            font.pixelSize: Math.round(Theme.textSmall * bubble.textScale)
                            font.weight: 600
                            textFormat: Text.PlainText
                            color: parent.tint
                            text: parent.originName
                        }
                    }

                    Item {
                        visible: bubble.reply.eventId !== ""
                        width: box.width
                        height: visible ? quote.implicitHeight + Theme.spacingSmall : 0
                        ReplyPreview {
                            id: quote
                            textScale: bubble.textScale
                            x: Theme.spacingMedium
                            y: Theme.spacingSmall
                            width: box.width - 2 * Theme.spacingMedium
                            reply: bubble.reply
                            own: bubble.own
                            compactLight: bubble.compactLight
                            ownTextColor: bubble.textColor
                            onTapped: (target) => bubble.jumpRequested(target)
                        }
                    }

                    BoundLoader {
                        id: contentLoader
                        sourceComponent: bubble.isAlbum ? albumTile
                                       : bubble.item.fileGone ? fileGoneNotice
                                       : bubble.tile === MessageTile.Poll ? pollTile
                                       : bubble.tile === MessageTile.Case ? caseTile
                                       : bubble.tile === MessageTile.LoginApproval
                                         ? loginApprovalTile
                                       : bubble.tile === MessageTile.Image
                                         || bubble.tile === MessageTile.Sticker ? imageTile
                                       : bubble.tile === MessageTile.Audio ? audioTile
                                       : bubble.tile === MessageTile.Video ? videoTile
                                       : bubble.tile === MessageTile.File ? fileTile
                                       : bubble.tile === MessageTile.Call ? callTile
                                       : bubble.tile === MessageTile.Location ? locationTile
                                       : textTile
                    }

                    Item {
                        visible: bubble.hasPreview
                        width: box.width
                        height: visible ? card.height + Theme.spacingCompact : 0
                        LinkPreviewCard {
                            id: card
                            x: Theme.spacingRelaxed
                            y: 0
                            width: Math.min(320, box.width - 2 * Theme.spacingRelaxed)
                            url: bubble.previewUrl
                            preview: bubble.preview
                            textColor: bubble.textColor
                            linkColor: bubble.linkColor
                            onTapped: if (bubble.display) bubble.display.openLinkRequested(bubble.previewUrl, "")
                        }
                    }

                    Item {
                        visible: bubble.badgeOnOwnLine && !bubble.isAlbum
                        width: box.width
                        height: visible ? ownLineBadge.implicitHeight + Theme.spacingCompact : 0
                        MessageTimeBadge {
                            id: ownLineBadge
                            anchors.right: parent.right
                            anchors.rightMargin: Theme.spacingRelaxed
                            badgeData: bubble.badgeData
                            color: bubble.badgeColor
                            onFailedTapped: failedSheet.active = true
                        }
                    }
                }
            }

            ReactionsRow {
                objectName: "reactions_" + bubble.eventId
                textScale: bubble.textScale
                visible: bubble.item.reactions.length > 0
                width: Math.max(box.width, 200)
                reactions: bubble.item.reactions
                own: bubble.own
                compactLight: bubble.compactLight
                onToggled: (key) => { if (bubble.display) bubble.display.toggleReaction(bubble.eventId, key) }
                onReactorsRequested: (reaction) => {
                    reactors.reaction = reaction
                    reactors.active = true
                }
            }

            BoundLoader {
                id: failedSheet
                active: false
                sourceComponent: FailedSendSheet {
                    onClosed: failedSheet.active = false
                    onResendChosen: if (bubble.display) bubble.display.resend(bubble.eventId)
                    onDeleteChosen: if (bubble.display) bubble.display.cancelSend(bubble.eventId)
                }
            }
        }
    }

    // Who reacted with one key, opened by a long press or secondary click on its chip.
    BoundLoader {
        id: reactors
        property messageReaction reaction
        active: false
        sourceComponent: ReactorsDialog {
            reaction: reactors.reaction
            avatarHelper: bubble.avatarHelper
            openOnCompleted: true
            onClosed: reactors.active = false
        }
    }

    Component {
        id: textTile
        FormattedMessageView {
            display: bubble.display
            eventId: bubble.eventId
            plain: bubble.textContent.plain
            richText: bubble.textContent.text
            icon: bubble.textContent.icon
            collapsible: bubble.textContent.collapsible
            maxLines: bubble.textContent.maxLines
            fontScale: bubble.textContent.fontScale * bubble.textScale
            maxWidth: bubble.maxBubbleWidth
            badgeShown: !bubble.badgeOnOwnLine
            badgeData: bubble.badgeData
            badgeColor: bubble.badgeColor
            linkColor: bubble.linkColor
            showMoreText: qsTrId("messageShowMore")
            showLessText: qsTrId("messageShowLess")
            onFailedTapped: failedSheet.active = true
        }
    }
    Component {
        id: pollTile
        PollTile {
            display: bubble.display
            avatarHelper: bubble.avatarHelper
            eventId: bubble.eventId
            textColor: bubble.textColor
            linkColor: bubble.linkColor
            availableWidth: bubble.maxBubbleWidth
        }
    }
    Component {
        id: locationTile
        LocationCard {
            display: bubble.display
            eventId: bubble.eventId
            location: bubble.item.locationTile
            textColor: bubble.textColor
            availableWidth: bubble.maxBubbleWidth
        }
    }
    Component {
        id: caseTile
        CaseCardView {
            availableWidth: bubble.maxBubbleWidth
            card: CaseCard {
                display: bubble.display
                eventId: bubble.eventId
            }
        }
    }
    Component {
        id: loginApprovalTile
        LoginApprovalCardView {
            availableWidth: bubble.maxBubbleWidth
            card: LoginApprovalCard {
                display: bubble.display
                eventId: bubble.eventId
            }
        }
    }
    Component {
        id: imageTile
        ImageMessageTile {
            display: bubble.display
            eventId: bubble.eventId
            badgeColor: bubble.badgeColor
            linkColor: bubble.linkColor
            image: bubble.item.imageTile
            sticker: bubble.tile === MessageTile.Sticker
            availableWidth: bubble.maxBubbleWidth
            badgeData: bubble.badgeData
            textColor: bubble.textColor
            onFailedTapped: failedSheet.active = true
            onTapped: if (bubble.display && !sticker) bubble.display.openMedia(bubble.eventId)
        }
    }
    Component {
        id: audioTile
        AudioMessageTile {
            display: bubble.display
            eventId: bubble.eventId
            audio: bubble.item.audioTile
            own: bubble.own
            textColor: bubble.textColor
            linkColor: bubble.linkColor
            availableWidth: bubble.maxBubbleWidth
            onSaveRequested: if (bubble.display) bubble.display.requestSave(bubble.eventId)
        }
    }
    Component {
        id: videoTile
        VideoMessageTile {
            display: bubble.display
            eventId: bubble.eventId
            video: bubble.item.videoTile
            badgeData: bubble.badgeData
            badgeColor: bubble.badgeColor
            linkColor: bubble.linkColor
            textColor: bubble.textColor
            onFailedTapped: failedSheet.active = true
        }
    }
    // Stands in for the tile of a Telegram chat's file that the bridge no longer keeps.
    Component {
        id: fileGoneNotice
        Item {
            id: notice
            objectName: "telegram_file_gone"
            readonly property int iconSize: 18
            readonly property int padding: Theme.spacingMedium
            readonly property color tint: Qt.rgba(bubble.textColor.r, bubble.textColor.g,
                                                  bubble.textColor.b, 180 / 255)
            implicitWidth: Math.min(bubble.maxBubbleWidth,
                                    noticeText.implicitWidth + iconSize + Theme.spacingSmall
                                    + 2 * padding)
            implicitHeight: Math.max(iconSize, noticeText.implicitHeight) + 2 * padding
            AppIcon {
                x: notice.padding
                y: notice.padding
                name: "insert_drive_file"
                size: notice.iconSize
                color: notice.tint
            }
            Text {
                id: noticeText
                x: notice.padding + notice.iconSize + Theme.spacingSmall
                y: notice.padding
                width: notice.width - x - notice.padding
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: Theme.textBody
                color: notice.tint
                text: qsTrId("telegramFileGone")
            }
        }
    }
    Component {
        id: fileTile
        FileMessageTile {
            display: bubble.display
            eventId: bubble.eventId
            file: bubble.item.fileTile
            textColor: bubble.textColor
            linkColor: bubble.linkColor
            availableWidth: bubble.maxBubbleWidth
            onSaveRequested: if (bubble.display) bubble.display.requestSave(bubble.eventId)
        }
    }
    Component {
        id: callTile
        CallEventTile {
            eventId: bubble.eventId
            call: bubble.item.callTile
            textColor: bubble.textColor
            badgeData: bubble.badgeData
            badgeColor: bubble.badgeColor
            selected: bubble.selected || bubble.selectionMode
            availableWidth: bubble.maxBubbleWidth
            onCallRequested: if (bubble.display) bubble.display.requestCall(bubble.eventId)
            onFailedTapped: failedSheet.active = true
        }
    }
    Component {
        id: albumTile
        AlbumTile {
            layout: bubble.albumLayout
            eventWrapper: bubble.eventWrapper
            badgeData: bubble.badgeData
            textColor: bubble.textColor
            badgeColor: bubble.badgeColor
            onFailedTapped: failedSheet.active = true
            onItemTapped: (eventId) => { if (bubble.display) bubble.display.openMedia(eventId) }
        }
    }
}
