// net_client.h — client connections that never make the caller wait.
//
// The HTTP client moves one a little every frame: the name is looked up on a
// short-lived helper thread (which also loads the trusted certificates for
// TLS), each address is tried in turn on a non-blocking socket, the TLS
// handshake checks the server's certificate and host name, and bytes go in
// and out only as far as the socket allows at that moment. A connection is a
// positive handle; 0 means none. Safe to use from several threads, each with
// its own connections.
#pragma once

#include <string>

namespace plat {

// Where a client connection stands.
enum NetStage {
    NetResolving,    // the helper thread is looking the name up
    NetConnecting,   // a TCP connection to one of its addresses is on its way
    NetHandshaking,  // the TLS handshake is on its way
    NetReady,        // bytes can be sent and received
    NetFailed,       // see NetClientFault
};

// The step that failed.
enum NetFault {
    NetFaultNone,
    NetFaultResolve,    // the name does not resolve
    NetFaultConnect,    // no address took the connection
    NetFaultTls,        // the TLS handshake failed
    NetFaultUntrusted,  // the certificate does not chain to a trusted authority or names another host
    NetFaultWrite,
    NetFaultRead,
};

// What NetClientReceive returns besides a count.
enum { NetEndOfData = -1, NetCutOff = -2, NetBroken = -3 };

// Starts a connection to host:port (a name, an IPv4 address or a bare IPv6
// address; IPv4 addresses are tried first). With tls the server must show a
// certificate for host that chains to an authority in trustFile (PEM), or in
// the system's trusted certificates when trustFile is empty; nothing is sent
// otherwise. Never waits.
int NetClientOpen(const std::string& host, int port, bool tls, const std::string& trustFile);
// Moves the connection on as far as it goes without waiting; its stage now.
NetStage NetClientStep(int client);
// The step that failed and what was said about it.
NetFault NetClientFault(int client, std::string& detail);
// Sends bytes[from..] as far as the socket takes them now: the count taken
// (0: try again later), -1 when the connection failed. Ready connections only.
long NetClientSend(int client, const std::string& bytes, size_t from);
// Appends to out what has arrived, at most max bytes: the count, 0 when
// nothing has arrived yet, NetEndOfData when the server has closed the
// stream, NetCutOff when a TLS stream was closed without the TLS goodbye
// (the reply may have been cut short on the way), NetBroken when the
// connection failed.
long NetClientReceive(int client, std::string& out, size_t max);
// Waits at most ms for the connection to be able to move on, or to take
// bytes (toSend) (for callers that may block; the game never calls it).
void NetClientWait(int client, bool toSend, int ms);
// Ends the connection (a helper still looking up the name finishes on its
// own and throws its result away). 0 is ignored.
void NetClientClose(int client);

}  // namespace plat
