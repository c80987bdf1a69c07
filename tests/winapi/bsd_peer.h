// The far end of a connection, made with the host's own sockets: their headers cannot share a file
// with the Windows Sockets ones.
#pragma once

#include <string>

namespace bsd_peer {

// A connected descriptor to 127.0.0.1:port, or -1.
int ConnectIPv4Loopback(int port);
bool SendText(int fd, const std::string& text);
void Close(int fd);

}  // namespace bsd_peer
