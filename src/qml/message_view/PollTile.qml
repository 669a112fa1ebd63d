pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// A poll in its bubble: the question, one row per answer with the own choice and, where the
// poll allows it, the counts and a share bar; the creator's end button or a note below.
Item {
    id: tile
    objectName: "poll_tile"

    property MessageDisplay display
    property AvatarHelper avatarHelper: null
    property string eventId: ""
    property color textColor: Theme.textPrimary
    property color linkColor: Theme.accent
    property real availableWidth: 320

    // Worked out again on every change of the display (new votes, the end).
    readonly property pollTileState poll: tile.display && tile.display.revision >= 0
                                          ? tile.display.pollTile(tile.eventId, tile.textColor,
                                                                  tile.linkColor)
                                          : emptyPoll
    property pollTileState emptyPoll
    property pollAnswerRow emptyAnswer
    readonly property real widest: 360
    readonly property real tileWidth: Math.min(availableWidth, widest)
    readonly property real barHeight: Theme.spacingTiny
    readonly property real voterAvatarSize: Theme.avatarTiny

    implicitWidth: tileWidth
    implicitHeight: column.implicitHeight + 2 * Theme.spacingSmall

    Column {
        id: column
        y: Theme.spacingSmall
        width: tile.tileWidth
        spacing: Theme.spacingCompact

        Text {
            visible: tile.poll.invalid
            x: Theme.spacingRelaxed
            width: parent.width - 2 * Theme.spacingRelaxed
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.textBody
            color: tile.textColor
            text: tile.poll.footerText
        }
        // The question's links open like those of a message.
        FormattedMessageView {
            objectName: "poll_question_rich"
            visible: !tile.poll.invalid && tile.poll.questionText !== ""
            width: parent.width
            maxWidth: parent.width
            display: tile.display
            eventId: tile.eventId
            richText: tile.poll.questionText
            linkColor: tile.linkColor
        }
        Text {
            objectName: "poll_question"
            visible: !tile.poll.invalid && tile.poll.questionText === ""
            x: Theme.spacingRelaxed
            width: parent.width - 2 * Theme.spacingRelaxed
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.textMessage
            color: tile.textColor
            text: tile.poll.question
        }
        Rectangle {
            visible: !tile.poll.invalid
            width: parent.width
            height: 1
            color: Theme.tint(tile.linkColor, Theme.TintSoft)
        }
        // One row per answer, made again only when answers come or go: the poll's state is
        // read anew on every change of the chat, and rows made again meanwhile would lose a
        // tap between its press and its release.
        Repeater {
            model: tile.poll.invalid ? 0 : tile.poll.answers.length
            delegate: Item {
                id: row
                required property int index
                readonly property pollAnswerRow modelData: tile.poll.answers[index]
                                                           ?? tile.emptyAnswer
                objectName: "poll_answer_" + row.modelData.answerId
                width: column.width
                height: rowColumn.implicitHeight + Theme.spacingSmall
                enabled: tile.poll.canVote

                Column {
                    id: rowColumn
                    x: Theme.spacingRelaxed
                    width: parent.width - 2 * Theme.spacingRelaxed
                    spacing: Theme.spacingTiny
                    Row {
                        spacing: Theme.spacingSmall
                        width: parent.width
                        CheckBox {
                            objectName: "poll_check"
                            checked: row.modelData.chosen
                            enabled: false
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - Theme.controlSize - Theme.spacingSmall
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.textMessage
                            color: tile.textColor
                            text: row.modelData.text
                        }
                    }
                    Flickable {
                        visible: tile.poll.showResults
                        width: parent.width
                        height: votesRow.implicitHeight
                        contentWidth: votesRow.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        interactive: contentWidth > width
                        Row {
                            id: votesRow
                            spacing: Theme.spacingTiny
                            Text {
                                objectName: "poll_votes"
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.textSmall
                                color: tile.linkColor
                                text: row.modelData.voteLabel
                            }
                            Repeater {
                                model: tile.avatarHelper ? row.modelData.voterNames : []
                                delegate: Avatar {
                                    required property int index
                                    required property string modelData
                                    objectName: "poll_voter"
                                    y: (votesRow.height - height) / 2
                                    helper: tile.avatarHelper
                                    size: tile.voterAvatarSize
                                    name: modelData
                                    uri: row.modelData.voterAvatarUris[index] ?? ""
                                }
                            }
                            Text {
                                visible: tile.avatarHelper === null && row.modelData.voters !== ""
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.textSmall
                                color: tile.linkColor
                                text: row.modelData.voters
                            }
                        }
                    }
                    Rectangle {
                        visible: tile.poll.showResults
                        width: parent.width
                        height: tile.barHeight
                        radius: height / 2
                        color: Theme.tint(tile.linkColor, Theme.TintMedium)
                        Rectangle {
                            width: parent.width * row.modelData.share
                            height: parent.height
                            radius: parent.radius
                            color: tile.linkColor
                        }
                    }
                }
                TapHandler {
                    onTapped: if (tile.display) tile.display.votePoll(tile.eventId, row.modelData.answerId)
                }
            }
        }
        Button {
            objectName: "poll_end"
            visible: tile.poll.footer === PollFooter.EndButton
            x: Theme.spacingRelaxed
            flat: true
            text: tile.poll.footerText
            onClicked: if (tile.display) tile.display.endPoll(tile.eventId)
        }
        Text {
            objectName: "poll_footer"
            visible: tile.poll.footer === PollFooter.AnswersHidden
                     || tile.poll.footer === PollFooter.Ended
            x: Theme.spacingRelaxed
            width: parent.width - 2 * Theme.spacingRelaxed
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.italic: true
            font.pixelSize: Theme.textSmall
            color: tile.linkColor
            text: tile.poll.footerText
        }
    }
}
