import QtQuick
import ZaviVari

// The one question of how long to mute a chat, for every page that mutes. It answers once:
// durationChosen(MuteDuration value), or dismissed().
ChatChoiceSheet {
    id: sheet
    objectName: "mute_duration_sheet"

    signal durationChosen(int duration)

    title: qsTrId("chatMuteChat")
    cancelLabel: qsTrId("cancel")
    // In the order of MuteDuration.
    choices: [qsTrId("chatMuteOneHour"), qsTrId("chatMuteEightHours"),
              qsTrId("chatMuteOneDay"), qsTrId("chatMuteOneWeek"),
              qsTrId("chatMuteUntilUnmuted")]
    onChosen: (index) => sheet.durationChosen(index)
}
