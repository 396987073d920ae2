/*
 * Puts the main window's device lists on a fake network, so a test can drive them and see what the
 * program sends. addNode makes a simulated node and delivers its reply through the network's
 * notifier; outgoing datagrams gather in network.sent, where takeSetConfigs and identifiesFor look
 * for them. listEvent and typeInto act on the lists, while changeActivity and field work directly
 * on the nodes' records. Later members use earlier ones, so the order of declaration decides both
 * set-up and teardown.
 */
#pragma once

#include "Manager/Manager.h"
#include "Resource/ResourceManager.h"
#include "Zenthra/Zenthra.h"
#include "common/DeviceListWindow.h"
#include "common/FakeNetworkAccess.h"
#include "common/LuaHostRig.h"
#include "common/MadeUpInterfaces.h"
#include "sim/ZenthraNodeLayouts.h"
#include "sim/ZenthraSimNode.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

#include <memory>
#include <vector>

namespace KeltoTest {

// The program's device list as the main window shows it: the real Zenthra controller on a
// fake network, a real Lua host and Manager with the program's scripts, and the five lists.
// Simulated nodes answer through the fake network.
struct ZenthraListRig {
    static inline const QHostAddress kPcAddress{ QStringLiteral("198.18.0.1") };
    static constexpr int kInterfaceIndex = 7;
    static constexpr quint16 kZenthraPort = 6554;
    static constexpr quint16 kSetConfig = 0x3001;
    static constexpr int kIdentifySize = 38;
    static constexpr int kHeaderSize = 28;

    // The controller is built on this network, so it is declared first and destroyed last.
    FakeNetworkAccess network;
    std::unique_ptr<KeltoManager::Zenthra::Zenthra> controller;
    // Nodes outlive their controller by design; freed after the lists and scripts are gone.
    struct NodeOwner {
        KeltoManager::Zenthra::Zenthra* controller = nullptr;
        // Runs before the controller is destroyed, because owner is declared after it, so the
        // device list can still be read here. The pointer stays null until the rig's constructor
        // sets it.
        ~NodeOwner()
        {
            if (controller)
                qDeleteAll(*controller->devices());
        }
    } owner;
    LuaHostRig rig{ true, LuaHostRig::Core::Embedded };
    std::unique_ptr<KeltoManager::Manager> manager;
    std::unique_ptr<DeviceListWindow> window;
    std::vector<std::unique_ptr<ZenthraSimNode>> sims;
    QStringList boxes;

    ZenthraListRig()
    {
        rig.reporter.onMessage = [this](const QString&, const QString& text) { boxes << text; };
        network.localAddresses.insert(kPcAddress.toString());
        network.interfaceNames.insert(kInterfaceIndex, QStringLiteral("eth0 adapter"));
        controller = std::make_unique<KeltoManager::Zenthra::Zenthra>(network);
        owner.controller = controller.get();
        rig.zenthraController = controller.get();
        KeltoManager::Network::InterfaceEntry entry;
        entry.interface = interfaceRecord(QStringLiteral("eth0"), QNetworkInterface::Ethernet, QStringLiteral("02:00:00:00:00:01"), 2);
        rig.interfaces.push_back(entry);

        KeltoManager::Manager::Controllers controllers;
        controllers.zenthra = [this] { return controller.get(); };
        controllers.artnet = [this] { return &rig.artnet; };
        manager = std::make_unique<KeltoManager::Manager>(rig.host.get(), controllers);
        KeltoManager::UI::ListServices services;
        services.lua = rig.host.get();
        services.manager = manager.get();
        services.resources = &KeltoManager::Resource::ResourceManager::instance();
        window = std::make_unique<DeviceListWindow>(services);
        rig.script()->loadString(QString::fromLatin1(kDescribeFunction));
    }

    // Reverse member order would destroy boxes and sims before the window. Resetting it here takes
    // the lists down while both still exist, so a message reported meanwhile still has a place to
    // go.
    ~ZenthraListRig() { window.reset(); }

    ZenthraSimNode* addNode(int kind)
    {
        ZenthraSimNode::Options options;
        options.mac = ZenthraSimNode::macOf(int(sims.size()) + 1);
        options.layoutKind = kind;
        options.typeCode = ZenthraNodeLayouts::typeCodeOf(kind);
        // The size is read before the new node is added: the first node gets MAC number 1 and an
        // address ending in 10, the third gets number 3 and 12.
        options.address = QHostAddress(quint32(0xC6120000u + 10 + sims.size()));
        sims.push_back(std::make_unique<ZenthraSimNode>(options));
        deliver(*sims.back());
        // The pointer stays valid when more nodes are added, since the vector moves only the
        // owning pointers.
        return sims.back().get();
    }

    void deliver(const ZenthraSimNode& sim)
    {
        QNetworkDatagram datagram(sim.reply(), kPcAddress, kZenthraPort);
        datagram.setSender(sim.options().address, kZenthraPort);
        datagram.setInterfaceIndex(uint(kInterfaceIndex));
        emit network.notifier.ReceivedPacket(datagram);
    }

    KeltoManager::Zenthra::I_ZenthraDevice* node(int index) const { return controller->devices()->value(index); }

    // Set-config datagrams sent since the last call.
    QList<QByteArray> takeSetConfigs()
    {
        QList<QByteArray> configs;
        for (const QNetworkDatagram& datagram : qAsConst(network.sent)) {
            const QByteArray bytes = datagram.data();
            // The size test comes first so that bytes 8 and 9, the operation code, can be read. A
            // bare 28-byte header does not count as a set-config.
            if (bytes.size() > kHeaderSize && qFromLittleEndian<quint16>(bytes.constData() + 8) == kSetConfig)
                configs.append(bytes);
        }
        // Drops the other datagrams too, so identifiesFor must be called before this if its count
        // matters.
        network.sent.clear();
        return configs;
    }

    int identifiesFor(const QByteArray& mac) const
    {
        int count = 0;
        for (const QNetworkDatagram& datagram : network.sent)
            count += datagram.data().size() == kIdentifySize && datagram.data().mid(26, 6) == mac;
        return count;
    }

    void listEvent(const char* event)
    {
        KeltoManager::Lua::I_LuaScript* script = rig.script();
        script->executeFunction(QStringLiteral("EventHandler"), [&] { script->pushString(event); }, 0);
    }

    // Clicks a cell, types into the editor it opens and closes it with the key.
    bool typeInto(QTreeWidget* tree, QTreeWidgetItem* row, int column, const QString& text, Qt::Key close)
    {
        DeviceListWindow::click(tree, row, column);
        // Closing the editor may delete it, and a QPointer then turns null instead of dangling.
        QPointer<QWidget> editor = DeviceListWindow::openEditor(tree);
        if (!editor)
            return false;
        // Selects the old text so that the typed text replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, close);
        QCoreApplication::processEvents();
        return true;
    }

    // New activity figures in every node's record, as status replies bring them: each round
    // a different third of the ports is idle.
    void changeActivity(int round)
    {
        for (KeltoManager::Zenthra::I_ZenthraDevice* node : *controller->devices()) {
            QByteArray fps(16, '\0');
            // Round 0 idles ports 0, 3, 6 and so on to 15, round 1 ports 2, 5, 8, 11 and 14.
            // Rounds three apart give the same figures, so a test that needs a change must not
            // step by three.
            for (int port = 0; port < 16; ++port)
                fps[port] = char((port + round) % 3 == 0 ? 0 : 40);
            node->config()->getField(QStringLiteral("DMX_FPS"))->setData(fps);
        }
    }

    QString field(const KeltoManager::Zenthra::I_ZenthraDevice* node, const char* name) const
    {
        const KeltoManager::Config::Field* f = node->config()->getField(QString::fromLatin1(name));
        // Non-text values come back as two hex digits a byte, so the bytes 0 and 40 read "0028".
        return f->type == KeltoManager::Config::String ? f->getValueString() : QString::fromLatin1(f->value.toHex());
    }
};

} // namespace KeltoTest
