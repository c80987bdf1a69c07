#include <memory>
#include <vector>

#include "winsock_socket.h"

using namespace winapi_impl;

namespace {

struct Watched {
  SOCKET socket;
  std::shared_ptr<SocketObject> object;  // keeps the descriptor open for the wait
  host::PollEntry entry;
};

// Adds every socket of a set to the watch list, merging a socket that several sets name.
bool Collect(fd_set* set, bool host::PollEntry::*want, std::vector<Watched>* watched) {
  if (set == nullptr) return true;
  for (u_int i = 0; i < set->fd_count; ++i) {
    SOCKET socket = set->fd_array[i];
    Watched* found = nullptr;
    for (Watched& w : *watched) {
      if (w.socket == socket) found = &w;
    }
    if (found == nullptr) {
      auto object = LookupSocket(socket);
      if (!object) return false;
      watched->push_back({socket, object,
                          host::PollEntry{object->Fd(), false, false, false, false, false, false}});
      found = &watched->back();
    }
    found->entry.*want = true;
  }
  return true;
}

// Leaves in a set only its sockets that are ready, as Windows does.
void Keep(fd_set* set, bool host::PollEntry::*ready, const std::vector<Watched>& watched) {
  if (set == nullptr) return;
  u_int kept = 0;
  for (u_int i = 0; i < set->fd_count; ++i) {
    for (const Watched& w : watched) {
      if (w.socket == set->fd_array[i] && w.entry.*ready) set->fd_array[kept++] = set->fd_array[i];
    }
  }
  set->fd_count = kept;
}

}  // namespace

int select(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout) {
  std::vector<Watched> watched;
  if (!Collect(readSet, &host::PollEntry::wantRead, &watched) ||
      !Collect(writeSet, &host::PollEntry::wantWrite, &watched) ||
      !Collect(exceptSet, &host::PollEntry::wantExcept, &watched)) {
    return Fail(WSAENOTSOCK, SOCKET_ERROR);
  }
  if (watched.empty()) return Fail(WSAEINVAL, SOCKET_ERROR);
  if (timeout != nullptr && (timeout->tv_sec < 0 || timeout->tv_usec < 0))
    return Fail(WSAEINVAL, SOCKET_ERROR);

  // Microseconds round up, so that a short wait is never turned into none.
  int timeoutMs = timeout == nullptr
                      ? -1
                      : static_cast<int>(timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000);
  std::vector<host::PollEntry> entries;
  for (const Watched& w : watched) entries.push_back(w.entry);
  int ready = host::Poll(entries.data(), entries.size(), timeoutMs);
  if (ready < 0) return Fail(WSAENETDOWN, SOCKET_ERROR);
  for (size_t i = 0; i < watched.size(); ++i) watched[i].entry = entries[i];

  Keep(readSet, &host::PollEntry::readReady, watched);
  Keep(writeSet, &host::PollEntry::writeReady, watched);
  Keep(exceptSet, &host::PollEntry::exceptReady, watched);
  return ready;
}
