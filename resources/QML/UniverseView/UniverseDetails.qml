import QtQuick 2.15
import QtQuick.Controls 2.15
import KeltoManager.UniverseViewController 1.0
import KeltoManager.Theme 1.0

// The universe the user clicked and its sources (a sample list until the protocols feed it).
Pane {
    id: details
    implicitHeight: 200

    Row {
        anchors.fill: parent
        spacing: 16

        UniverseRectangle {
            width: 160
            height: 160
            interactive: false
            universe: UniverseViewController.selectedUniverse
            tileIndex: UniverseViewController.selectedUniverse
        }

        ListView {
            width: 400
            height: parent.height
            clip: true
            model: ListModel {
                ListElement { protocol: "Art-Net"; address: "2.0.0.10"; active: true }
                ListElement { protocol: "sACN"; address: "192.168.1.20"; active: true }
                ListElement { protocol: "RTTrPL"; address: "192.168.1.31"; active: true }
                ListElement { protocol: "RTTrPL"; address: "192.168.1.32"; active: false }
                ListElement { protocol: "RTTrPL"; address: "192.168.1.33"; active: true }
                ListElement { protocol: "RTTrPL"; address: "192.168.1.34"; active: false }
                ListElement { protocol: "RTTrPL"; address: "192.168.1.35"; active: true }
            }
            delegate: Row {
                spacing: 8
                height: 22

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 5
                    color: active ? Colors.green : Colors.red
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: protocol + " (" + address + ")"
                    color: Colors.foreground
                }
            }
        }
    }
}
