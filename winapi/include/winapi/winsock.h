// Windows Sockets 2: TCP sockets, select, numeric name info.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else

// The host's select, fd_set and timeval come first, so that Windows' own set type and select can
// stand beside them: Windows' timeval has the same fields, its fd_set is a counted array of sockets.
#include <sys/select.h>

#include "winapi/base.h"

// Functions whose names the host C library also uses get C++ linkage, so that they never take the
// place of the host's own for other code in the process.
#define WINSOCK_API __attribute__((visibility("default")))

typedef UINT_PTR SOCKET;
typedef USHORT ADDRESS_FAMILY;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef CHAR* PCHAR;

#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#define MAKEWORD(low, high) \
  (static_cast<WORD>(static_cast<BYTE>(low) | (static_cast<WORD>(static_cast<BYTE>(high)) << 8)))

#define AF_UNSPEC 0
#define AF_INET 2
#define AF_INET6 23

#define SOCK_STREAM 1

#define IPPROTO_TCP 6
#define IPPROTO_IPV6 41

#define SOL_SOCKET 0xffff
#define SO_SNDTIMEO 0x1005  // DWORD milliseconds; 0 means none
#define SO_RCVTIMEO 0x1006  // DWORD milliseconds; 0 means none
#define TCP_NODELAY 0x0001
#define IPV6_V6ONLY 27

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define NI_NUMERICHOST 0x02
#define NI_NUMERICSERV 0x08
#define NI_MAXHOST 1025
#define NI_MAXSERV 32

#define WSAEFAULT 10014L
#define WSAEINVAL 10022L
#define WSAENOTSOCK 10038L
#define WSAENOPROTOOPT 10042L
#define WSAEOPNOTSUPP 10045L
#define WSAEAFNOSUPPORT 10047L
#define WSAEADDRINUSE 10048L
#define WSAENETDOWN 10050L
#define WSAECONNRESET 10054L
#define WSAENOTCONN 10057L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

// Field order of the 64-bit build.
typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

typedef struct in_addr {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    ULONG S_addr;
  } S_un;
} IN_ADDR;
#define s_addr S_un.S_addr

typedef struct in6_addr {
  union {
    UCHAR Byte[16];
    USHORT Word[8];
  } u;
} IN6_ADDR;
#define s6_addr u.Byte

typedef struct sockaddr {
  ADDRESS_FAMILY sa_family;
  CHAR sa_data[14];
} SOCKADDR;

typedef struct sockaddr_in {
  ADDRESS_FAMILY sin_family;
  USHORT sin_port;
  IN_ADDR sin_addr;
  CHAR sin_zero[8];
} SOCKADDR_IN;

typedef struct sockaddr_in6 {
  ADDRESS_FAMILY sin6_family;
  USHORT sin6_port;
  ULONG sin6_flowinfo;
  IN6_ADDR sin6_addr;
  ULONG sin6_scope_id;
} SOCKADDR_IN6;

typedef struct sockaddr_storage {
  ADDRESS_FAMILY ss_family;
  CHAR ss_pad1[6];
  LONGLONG ss_align;
  CHAR ss_pad2[112];
} SOCKADDR_STORAGE;

namespace winapi_winsock {
WINSOCK_API extern const IN6_ADDR in6addr_any;
}
using winapi_winsock::in6addr_any;

#undef FD_SETSIZE
#undef FD_ZERO
#undef FD_SET
#undef FD_ISSET
#undef FD_CLR
#define FD_SETSIZE 64

struct WSA_FD_SET {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
};
#define fd_set WSA_FD_SET

#define FD_ZERO(set) ((set)->fd_count = 0)
#define FD_SET(socket, set) WSAFdSetAdd((socket), (set))

// Adds a socket that the set does not hold yet, while there is room, as Windows' FD_SET does.
inline void WSAFdSetAdd(SOCKET socket, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] == socket) return;
  }
  if (set->fd_count < FD_SETSIZE) set->fd_array[set->fd_count++] = socket;
}

WINAPI_API int WSAStartup(WORD versionRequested, LPWSADATA data);
WINAPI_API int closesocket(SOCKET socket);

WINSOCK_API SOCKET socket(int family, int type, int protocol);
WINSOCK_API int setsockopt(SOCKET socket, int level, int name, const char* value, int length);
WINSOCK_API int bind(SOCKET socket, const sockaddr* address, int length);
WINSOCK_API int listen(SOCKET socket, int backlog);
WINSOCK_API int getsockname(SOCKET socket, sockaddr* address, int* length);
WINSOCK_API SOCKET accept(SOCKET socket, sockaddr* address, int* length);
// nfds is ignored, as on Windows; a null time-out waits for ever.
WINSOCK_API int select(int nfds, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet,
                       const timeval* timeout);
WINSOCK_API int recv(SOCKET socket, char* buffer, int length, int flags);
WINSOCK_API int send(SOCKET socket, const char* buffer, int length, int flags);
WINSOCK_API int shutdown(SOCKET socket, int how);
// Windows types the length as its socklen_t, an int; the host's socklen_t is unsigned.
WINSOCK_API int getnameinfo(const SOCKADDR* address, int length, PCHAR host, DWORD hostLength,
                            PCHAR service, DWORD serviceLength, int flags);
WINSOCK_API u_short htons(u_short value);
WINSOCK_API u_short ntohs(u_short value);

#endif
