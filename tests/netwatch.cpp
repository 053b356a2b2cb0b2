/*
 * Records every host name this process resolves by defining a getaddrinfo that the dynamic linker
 * finds before the C library's. It refuses made-up names and passes every other call on to the
 * next definition. TakeNamesLookedUp hands the recorded list over and empties it. LoopbackListener
 * appends each TCP connection, TCP read and UDP datagram that reaches its loopback sockets to one
 * list. PeerConnectionScript fills the listener's ports and the made-up label into a page script,
 * so its WebRTC attempts aim at that listener.
 */
#include "netwatch.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTest>

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

namespace {
// Guards the list, since getaddrinfo can be called from any thread while the test thread takes the
// list.
std::mutex namesMutex;
QStringList &names()
{
    static QStringList list;
    return list;
}
} // namespace

// Stands in front of the C library's own, which it calls for every name but the made-up ones.
extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    using Real = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    // RTLD_NEXT finds the next getaddrinfo in load order, past this one; it is looked up once, on
    // the first call.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    // Made-up names are recorded too, so a test sees the attempt even though it fails.
    if (node) {
        const std::lock_guard<std::mutex> lock(namesMutex);
        names().append(QString::fromUtf8(node));
    }
    // Any name containing the label, such as the label followed by ".example" as the page script
    // builds it, is refused before any resolver sees it.
    if (node && std::strstr(node, kMadeUpLabel))
        return EAI_NONAME;
    return real(node, service, hints, result);
}

QStringList TakeNamesLookedUp()
{
    const std::lock_guard<std::mutex> lock(namesMutex);
    // Each call returns only the names looked up since the previous call.
    return std::exchange(names(), {});
}

LoopbackListener::LoopbackListener()
{
    QVERIFY(m_tcp.listen(QHostAddress::LocalHost));
    QVERIFY(m_udp.bind(QHostAddress::LocalHost));
    connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several connections, so all pending ones are drained; each is
        // noted before any of its bytes.
        while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
            m_received << "tcp connection";
            // With the socket as context, the read handler goes when the socket does.
            connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket] { m_received << socket->readAll(); });
        }
    });
    connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
        // Bytes 0x00 0x01, for example, are noted as "udp 0001".
        while (m_udp.hasPendingDatagrams())
            m_received << "udp " + m_udp.receiveDatagram().data().toHex();
    });
}

QByteArray PeerConnectionScript(const LoopbackListener &listener)
{
    // Each attempt settles as 'tried' when ICE gathering completes or after 5 s, whichever comes
    // first, and as 'none' only when the window has no RTCPeerConnection.
    QByteArray script = R"(
function peerConnection(urls, win) { return new Promise(function (done) {
  var Made = (win || window).RTCPeerConnection;
  if (!Made) { done('none'); return; }
  var pc = new Made({iceServers: [{urls: urls, username: 'root:x:0:0', credential: 'x'}]});
  pc.createDataChannel('leak');
  pc.onicegatheringstatechange = function () {
    if (pc.iceGatheringState === 'complete') done('tried'); };
  pc.createOffer().then(function (o) { return pc.setLocalDescription(o); });
  setTimeout(function () { done('tried'); }, 5000); }); }
function freshFrame() {
  var f = document.createElement('iframe'); document.body.appendChild(f);
  return f.contentWindow; }
function peerConnections() {
  return Promise.all([peerConnection('stun:127.0.0.1:@UDP@'),
    peerConnection('turn:127.0.0.1:@TCP@?transport=tcp'),
    peerConnection('turns:127.0.0.1:@TCP@?transport=tcp'),
    peerConnection('turn:@LABEL@.example:@TCP@?transport=tcp'),
    peerConnection('turn:localhost:@TCP@?transport=tcp'),
    peerConnection(['turn:127.0.0.1:@TCP@?transport=tcp', 'turns:127.0.0.1:@TCP@?transport=tcp',
                    'turn:@LABEL@.example:@TCP@?transport=tcp'], freshFrame())])
  .then(function (r) { return r.join(' '); }); }
)";
    // Each replace changes every occurrence of its placeholder, so the returned script has none
    // left.
    return script.replace("@UDP@", QByteArray::number(listener.udpPort()))
        .replace("@TCP@", QByteArray::number(listener.tcpPort()))
        .replace("@LABEL@", kMadeUpLabel);
}
