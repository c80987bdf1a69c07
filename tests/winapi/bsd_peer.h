// The far end of a connection, made with the host's own sockets (Windows Sockets on Windows): on
// other systems their headers cannot share a file with the stand-in's Windows Sockets ones.
#pragma once

#include <cstdint>
#include <string>

namespace bsd_peer {

// A connected socket to 127.0.0.1:port, or -1.
intptr_t ConnectIPv4Loopback(int port);
bool SendText(intptr_t socket, const std::string& text);
void Close(intptr_t socket);

}  // namespace bsd_peer
