#pragma once

// What a hostile page could reach on this machine, watched without privileges: a TCP and a UDP
// listener on the loopback address, and every host name looked up in this process. The web
// engine resolves names in the test's own process, through the C library's getaddrinfo, which
// netwatch.cpp stands in front of; a name that a test page makes up (one with kMadeUpLabel)
// is answered "no such name" there and never leaves the machine.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUdpSocket>

inline constexpr char kMadeUpLabel[] = "bolto-test-leak";

// Every host name looked up since the last call, and forgets them.
QStringList TakeNamesLookedUp();

// Listens on the loopback address only, over TCP and UDP, and records whatever arrives.
class LoopbackListener : public QObject
{
public:
    LoopbackListener();
    QByteArray web() const { return "http://127.0.0.1:" + QByteArray::number(m_tcp.serverPort()); }
    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    QList<QByteArray> received() const { return m_received; }

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    QList<QByteArray> m_received;
};

// A page script that defines peerConnections(): a promise of one word per attempt to reach the
// listener by WebRTC: STUN over UDP, TURN over TCP and TLS with a user name the page chose, TURN
// at a made-up host name and at "localhost", and TURN from a frame made a moment ago. Each word
// is "none" when the page had no peer connection to make, otherwise "tried".
QByteArray PeerConnectionScript(const LoopbackListener &listener);
